/*
 * Maps gene names to sets of gene numbers, and byte positions to genes and diff groups, from one
 * constant table whose row index is both the gene number and the bit in a GeneSet. parse_genes
 * splits a list and has named look up each item. byte_group starts from a byte instead, through
 * gene_of_byte, which searches the positions gene_bytes expands from each row. Nothing here keeps
 * changing state, so calls may come in any order.
 */
#include "timbrale/genes.h"

#include "timbrale/words.h"

namespace {

constexpr std::uint8_t kFirstType = 11;
constexpr std::uint8_t kSecondType = 12;
constexpr std::uint8_t kFirstParameters = 20;
constexpr std::uint8_t kSecondParameters = 28;

// clang-format off
constexpr Gene kGeneTable[kGenes] = {
    {"effect1", GeneKind::Effect, kFirstType, kFirstParameters},
    {"effect2", GeneKind::Effect, kSecondType, kSecondParameters},
    {"tone1", GeneKind::Tone, 36, 0},   {"tone2", GeneKind::Tone, 37, 0},
    {"tone3", GeneKind::Tone, 47, 0},   {"tone4", GeneKind::Tone, 48, 0},
    {"tone5", GeneKind::Tone, 58, 0},   {"tone6", GeneKind::Tone, 59, 0},
    {"tone7", GeneKind::Tone, 69, 0},   {"tone8", GeneKind::Tone, 70, 0},
    {"tone9", GeneKind::Tone, 80, 0},   {"tone10", GeneKind::Tone, 81, 0},
    {"tone11", GeneKind::Tone, 91, 0},  {"tone12", GeneKind::Tone, 92, 0},
    {"tone13", GeneKind::Tone, 102, 0}, {"tone14", GeneKind::Tone, 103, 0},
    {"tone15", GeneKind::Tone, 113, 0}, {"tone16", GeneKind::Tone, 114, 0},
};
// clang-format on

constexpr const char* kGroupNames[kByteGroups] = {"name",          "effect types", "first effect",
                                                  "second effect", "tone",         "other"};

// Written out by hand, so a name added to kGeneTable or a group added to named must be added here
// too.
constexpr const char* kGeneNames = "effect1, effect2, tone1 to tone16, effects, tone";

// The genes of one name: a gene's own, or a group's.
std::optional<GeneSet> named(std::string_view name) {
  GeneSet set;
  if (name == "effects" || name == "tone") {
    const GeneKind kind = name == "effects" ? GeneKind::Effect : GeneKind::Tone;
    for (int g = 0; g < kGenes; ++g)
      if (kGeneTable[g].kind == kind) set.set(g);
    return set;
  }
  for (int g = 0; g < kGenes; ++g)
    if (name == kGeneTable[g].name) return set.set(g);
  return std::nullopt;
}

}  // namespace

std::span<const Gene, kGenes> genes() {
  return std::span<const Gene, kGenes>(kGeneTable);
}

GeneBytes gene_bytes(int g) {
  GeneBytes positions{};
  // A number outside the table gives a count of 0, so a loop over the result does nothing.
  if (g < 0 || g >= kGenes) return positions;
  const Gene& gene = kGeneTable[g];
  positions.byte[positions.count++] = gene.first_byte;
  // Gene 1 gives 12, then 28 to 35, a count of 9, which just fills the array.
  if (gene.kind == GeneKind::Effect)
    for (int k = 0; k < kEffectParameters; ++k)
      positions.byte[positions.count++] = static_cast<std::uint8_t>(gene.parameters + k);
  return positions;
}

std::optional<int> gene_of_byte(int y) {
  for (int g = 0; g < kGenes; ++g) {
    const GeneBytes positions = gene_bytes(g);
    for (int k = 0; k < positions.count; ++k)
      if (positions.byte[k] == y) return g;
  }
  return std::nullopt;
}

Result<GeneSet> parse_genes(std::string_view list) {
  GeneSet set;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    // An empty list and a trailing comma end here too: "tone," leaves an empty rest, which the
    // next pass takes as a name.
    if (name.empty()) return usage_fault("an empty gene name");
    const std::optional<GeneSet> genes = named(name);
    if (!genes) return usage_fault("unknown gene '" + shown_name(name) + "'");
    // A union, so repeats and overlaps do no harm: "effects,effect1" equals "effects".
    set |= *genes;
    if (comma == std::string_view::npos) return set;
    list.remove_prefix(comma + 1);
  }
}

Status some_gene_free(const GeneSet& keep, std::string_view what) {
  if (!keep.all()) return {};
  return usage_fault("--keep keeps every gene: no " + std::string(what) + " could differ");
}

const char* gene_names() {
  return kGeneNames;
}

ByteGroup byte_group(int y) {
  if (y >= 0 && y < kNameBytes) return ByteGroup::Name;
  const std::optional<int> g = gene_of_byte(y);
  if (!g) return ByteGroup::Other;
  const Gene& gene = kGeneTable[*g];
  if (gene.kind == GeneKind::Tone) return ByteGroup::Tone;
  // Byte 12 is effect2's first byte, so it counts as an effect type; byte 30 falls through to
  // SecondEffect.
  if (y == gene.first_byte) return ByteGroup::EffectTypes;
  return gene.first_byte == kFirstType ? ByteGroup::FirstEffect : ByteGroup::SecondEffect;
}

const char* byte_group_name(ByteGroup group) {
  // The enum value is the index, so kGroupNames must keep the order of ByteGroup.
  return kGroupNames[static_cast<int>(group)];
}
