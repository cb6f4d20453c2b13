// Editing banks, without any I/O: programs copied from one bank into
// another, two programs swapped, one renamed; and the programs of several
// banks that sound the same, or that share a name and do not.
//
// A name to write is what the instrument's display shows: at most
// kNameBytes printable ASCII characters (32 to 126), padded with blanks.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "timbrale/bank.h"
#include "timbrale/fault.h"

// Programs first to last of source into target, from slot `at` on; source
// and target may be one bank. Nothing is copied when first is above last or
// a slot on either side lies outside 0 to 99.
void copy_programs(const Bank& source, int first, int last, Bank& target, int at);

// One program into slot `at` of target (0 to 99; else nothing).
void put_program(Bank& target, int at, ProgramView program);

// Programs a and b change places (0 to 99; else nothing).
void swap_programs(Bank& bank, int a, int b);

// Whether name can be written as a program's name; the usage fault of why
// not ("character 4 is not printable ASCII, ...", "12 characters, and ...",
// "empty, or blanks only: ...").
Status check_name(std::string_view name);

// Program `number`'s name becomes name, padded with blanks; false, and
// nothing changed, when check_name refuses the name or number is outside 0 to 99.
bool rename_program(Bank& bank, int number, std::string_view name);

// Groups of programs, each a list of indices into the programs given, in
// their order.
using ProgramGroups = std::vector<std::vector<std::size_t>>;

// How far a search has come: done of total sounds (programs unequal in
// bytes 10 to 123) looked at, from 0 to total.
using SearchProgress = std::function<void(std::size_t done, std::size_t total)>;

// The programs that sound the same: equal in bytes 10 to 123 (all but the
// name), or, with `within`, joined by a chain of programs each at most
// `within` from the next by sound_distance (distance.h). Groups of two or
// more, the largest first; groups of one size in the order of their first
// members. Within a distance, sound_distance measures only the pairs that
// the sketches of distance.h do not rule out, and progress hears of each
// sound in turn.
ProgramGroups sound_groups(std::span<const ProgramView> programs, std::optional<double> within,
                           const SearchProgress& progress = {});

// The programs that share a name (trailing blanks aside; blank names aside)
// and do not all sound the same, by `sounds` as sound_groups gave them;
// ordered as sound_groups orders its groups.
ProgramGroups name_clashes(std::span<const ProgramView> programs, const ProgramGroups& sounds);
