/*
 * Turns copy's SPEC arguments into checked Specs, working on the text alone before any dump file
 * is read. Each argument is parsed and bounded by itself, then compared with those accepted before
 * it, and the first fault ends the reading. The Specs that come out fill separate programs, so the
 * order of the copies cannot change the result.
 */
#include "cli/copy_spec.h"

#include <optional>
#include <string>
#include <string_view>

#include "cli/support.h"
#include "timbrale/dumpformat.h"
#include "timbrale/program_set.h"

namespace cli {

namespace {

// "40" or "40 to 42".
std::string programs_text(int first, int last) {
  return std::to_string(first) + (first == last ? "" : " to " + std::to_string(last));
}

// "program 40 overlaps" or "programs 40 to 42 overlap".
std::string programs_overlap(int first, int last) {
  return (first == last ? "program " : "programs ") + programs_text(first, last) +
         (first == last ? " overlaps " : " overlap ");
}

Fault spec_fault(const char* text, const std::string& what) {
  return usage_fault("copy: '" + shown_name(text) + "': " + what);
}

// The fault when spec fills a program that an earlier one fills too.
Status check_overlap(const Spec& spec, const Spec& earlier) {
  if (spec.at == earlier.at)
    return spec_fault(spec.text, "program " + std::to_string(spec.at) + " is named twice, also by '" +
                                     shown_name(earlier.text) + "'");
  // Both ends are inclusive: 40 to 42 and 43 to 44 are apart since 43 > 42, while 42 to 44 would
  // share program 42.
  if (spec.at > earlier.end() || spec.end() < earlier.at) return {};
  return spec_fault(spec.text, "its " + programs_overlap(spec.at, spec.end()) +
                                   programs_text(earlier.at, earlier.end()) + " of '" +
                                   shown_name(earlier.text) + "'");
}

}  // namespace

Result<Spec> parse_spec(const char* text) {
  const std::string_view whole(text);
  const std::size_t equals = whole.find('=');
  if (equals == std::string_view::npos) return spec_fault(text, "not AT=[FILE:]N[-M]");
  const std::string_view source = whole.substr(equals + 1);
  // The first '=' and the last ':' are the splits, so 40=a:b.syx:12 gives the file a:b.syx and the
  // range 12.
  const std::size_t colon = source.rfind(':');
  const std::string_view range = colon == std::string_view::npos ? source : source.substr(colon + 1);
  const std::optional<int> at = parse_number(whole.substr(0, equals), 0, kPrograms - 1);
  const std::optional<ProgramRange> programs = parse_program_range(range);
  if (!at || !programs)
    return spec_fault(text, "not AT=[FILE:]N[-M] with programs from 0 to " + std::to_string(kPrograms - 1));
  // An empty file stands for IN in a Spec, so 40=:3 would otherwise quietly copy from IN.
  if (colon == 0) return spec_fault(text, "no FILE before the ':'");
  const int first = programs->first;
  const int last = programs->last;
  const Spec spec{text, *at, std::string(colon == std::string_view::npos ? "" : source.substr(0, colon)),
                  first, last};
  // This has to come before the bound below: with 15-12, end() falls before at and would pass it.
  if (first > last)
    return spec_fault(
        text, "the programs run backward, from " + std::to_string(first) + " to " + std::to_string(last));
  // For example, 98=0-3 ends at 98 + 3 - 0 = 101 and is refused.
  if (spec.end() >= kPrograms)
    return spec_fault(text, "programs " + programs_text(first, last) + " into " + std::to_string(*at) +
                                " on would run to " + std::to_string(spec.end()) + ", past " +
                                std::to_string(kPrograms - 1));
  return spec;
}

Result<std::vector<Spec>> read_specs(const std::vector<const char*>& given) {
  std::vector<Spec> specs;
  for (const char* text : given) {
    const Result<Spec> spec = parse_spec(text);
    if (!spec) return spec.fault();
    // Comparing with every accepted Spec, not just the previous one, keeps them all disjoint
    // whatever order they are given in.
    for (const Spec& earlier : specs)
      if (const Status apart = check_overlap(*spec, earlier); !apart) return apart.fault();
    specs.push_back(*spec);
  }
  return specs;
}

}  // namespace cli
