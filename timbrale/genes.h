// The genes of a program: the parts the generator changes, each named once.
//   effect1   the first effect: its type (byte 11) and its eight parameters
//             (bytes 20 to 27); one gene, since the parameters mean something
//             only under their type
//   effect2   the second effect: byte 12 and bytes 28 to 35
//   tone1 to tone16   the sixteen percent bytes, in byte order: 36, 37, 47,
//             48, 58, 59, ..., 113, 114
// and the groups `effects` (both effects) and `tone` (all sixteen). Every
// other byte (the name, bytes 10, 13 to 19 and the rest of the tone area)
// the generator copies from the model. diff's groups come from this table.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "timbrale/dumpformat.h"
#include "timbrale/fault.h"

constexpr int kGenes = 18;
constexpr int kEffectParameters = 8;
constexpr int kMaxGeneBytes = 1 + kEffectParameters;  // an effect: its type and its parameters

enum class GeneKind : std::uint8_t { Effect, Tone };

struct Gene {
  const char* name;
  GeneKind kind;
  std::uint8_t first_byte;  // an effect's type byte; a tone gene's one byte
  std::uint8_t parameters;  // an effect's first parameter byte (8 in a row); 0 for a tone gene
};

// The genes in their fixed order: effect1, effect2, tone1 to tone16. Every
// draw of a mutation or a cross goes through them in this order.
std::span<const Gene, kGenes> genes();

// The bytes of gene g (0 to kGenes - 1), lowest first: a tone gene's one
// byte, or an effect's type byte and its eight parameter bytes.
struct GeneBytes {
  std::uint8_t byte[kMaxGeneBytes];
  int count;
};
GeneBytes gene_bytes(int g);

// The gene that byte y belongs to, or nothing for a copied byte (and for y
// outside 0 to 123).
std::optional<int> gene_of_byte(int y);

// A set of genes, bit g for gene g.
using GeneSet = std::bitset<kGenes>;

// A comma-separated list of gene and group names ("effects,tone3") as a set;
// on a bad list, the usage fault of the item refused: "unknown gene
// 'tone17'", or "an empty gene name" ("tone,,effects").
Result<GeneSet> parse_genes(std::string_view list);

// The usage fault when keep holds every gene, so that no program made
// from a model could differ from it: "--keep keeps every gene: no
// candidate could differ", `what` naming the programs ("candidate").
Status some_gene_free(const GeneSet& keep, std::string_view what);

// The names parse_genes takes, for messages:
// "effect1, effect2, tone1 to tone16, effects, tone".
const char* gene_names();

// The bytes of a program that diff counts together, in diff's order.
enum class ByteGroup { Name, EffectTypes, FirstEffect, SecondEffect, Tone, Other };
constexpr int kByteGroups = 6;
ByteGroup byte_group(int y);
// "name", "effect types", "first effect", "second effect", "tone", "other".
const char* byte_group_name(ByteGroup group);
