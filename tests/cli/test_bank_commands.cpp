// copy, swap, rename, morph, dups and list of several files as a user runs them:
// one table of invocations with the files they start from, the exit status,
// standard output, the first words of standard error and the bank written,
// compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"
#include "timbrale/variation.h"

namespace {

using cli_testing::run_command;
using dump_testing::Image;
using dump_testing::image_of;
using testing_support::TempDir;

// ------------------------------------------------------------ the files

// The banks the files hold: the named bank ("Prog NN"), another of other
// bytes named "Othr NN", and the named bank with duplicates: 5 copied to 20
// (renamed) and 30, 7's sound in 8 under 8's name, 40 one step from 39 in a
// byte outside the genes, 60 named as 61 with its own sound; and the other
// bank with the sounds of 5 and 7 in its programs 0 and 1.
struct Banks {
  // Base of the expected results: edited() copies it before each edit, and dups starts as a copy
  // of it.
  Bank named;
  Bank other;
  Bank dups;
  Bank mixed;

  // The order of the steps matters: named and other are complete before dups and mixed are copied
  // from them, and each whole-bank copy comes before the changes made to it, which it would
  // otherwise overwrite. A program's name is its first kNameBytes bytes and its sound the bytes
  // after them, so a copy that starts at kNameBytes moves a sound and leaves the target's name
  // alone.
  Banks() {
    cli_testing::fill_named_bank(named);
    dump_testing::fill_bank(other, 9);
    // The format gives ten characters for each p from 0 to 99, so 7 becomes "Othr 07" and three
    // blanks. The extra byte of name holds the terminator snprintf writes; memcpy leaves it
    // behind, as it would land on the first byte of the sound.
    for (int p = 0; p < kPrograms; ++p) {
      char name[kNameBytes + 1];
      std::snprintf(name, sizeof name, "Othr %02d   ", p);
      std::memcpy(other[p], name, kNameBytes);
    }
    std::memcpy(dups, named, sizeof dups);
    // Program 20 takes 5 whole, name included, so its new name has to be written after this copy.
    // Program 30 below keeps the name "Prog 05" as well: it equals 5 in every byte, and since its
    // sound is the same too, DupsAndNames does not expect the pair under the names shared by
    // different sounds.
    std::memcpy(dups[20], dups[5], kProgramBytes);
    std::memcpy(dups[20], "Copy of 5 ", kNameBytes);
    std::memcpy(dups[30], dups[5], kProgramBytes);
    // Only the sound moves, so 8 is still "Prog 08". The dups rows thus see a pair that agrees in
    // everything but the name.
    std::memcpy(dups[8] + kNameBytes, dups[7] + kNameBytes, kProgramBytes - kNameBytes);
    std::memcpy(dups[40] + kNameBytes, dups[39] + kNameBytes, kProgramBytes - kNameBytes);
    // Flipping the lowest bit changes the value by exactly one, up or down (6 becomes 7, 7 becomes
    // 6), so it cannot leave the range of a signed byte, as adding 1 to 127 would. Byte 13 lies
    // past the name, in the sound. The pair 39 and 40 is therefore expected with --within 1 and
    // absent with --within 0.
    dups[40][13] = static_cast<std::int8_t>(dups[39][13] ^ 1);
    // Just the name changes: 60 keeps its own sound, which makes 60 and 61 the one pair that
    // --names is expected to report.
    std::memcpy(dups[60], "Prog 61   ", kNameBytes);
    std::memcpy(mixed, other, sizeof mixed);
    // Programs 0 and 1 keep the names "Othr 00" and "Othr 01" but sound like 5 and 7 of the named
    // bank. They have no double inside this bank, so duplicates show up only when it is searched
    // together with dups.syx; DupsAFileNamedThrice relies on that, for a file read more than once
    // would report itself.
    std::memcpy(mixed[0] + kNameBytes, named[5] + kNameBytes, kProgramBytes - kNameBytes);
    std::memcpy(mixed[1] + kNameBytes, named[7] + kNameBytes, kProgramBytes - kNameBytes);
  }
};

// Built on the first call and kept until the program ends, so references into it stay valid. Being
// local to the function, it is also ready for a caller that runs while globals are still being
// initialised, whatever their order.
const Banks& banks() {
  static const Banks made;
  return made;
}

const Bank& named_bank() {
  return banks().named;
}

const Bank& other_bank() {
  return banks().other;
}

// The keys are the names rows may use in files and stdin_file; the test looks them up with at(),
// which throws for a name that is not here. "a:b.syx" has a colon of its own, so that 0=a:b.syx:99
// must be split at the last colon. short.syx is one byte short of a dump, and out.syx needs no
// valid content: it is there to be in the way of a command that would write it.
const std::map<std::string, Image>& fixture_files() {
  static const std::map<std::string, Image> files = {
      {"bank.syx", image_of(named_bank())},
      {"other.syx", image_of(other_bank())},
      {"a:b.syx", image_of(other_bank())},
      {"dups.syx", image_of(banks().dups)},
      {"mixed.syx", image_of(banks().mixed)},
      {"short.syx", Image(kDumpBytes - 1, 0)},
      {"out.syx", Image(5, 0)},
  };
  return files;
}

// ------------------------------------------------------------ what is written

using Edit = std::function<void(Bank&)>;

// Copies programs first to last, both included, to at and the slots after it: from(b, 41,
// other_bank(), 3, 6) fills 41 to 44, with 5 going to 41 + 5 - 3 = 43. Nothing checks the range,
// so at + last - first must stay below kPrograms. The rows pass an untouched bank as source, not
// the one being edited: in CopyTakesFromInAsRead, 12 must get the 11 that was read, not the 11
// just replaced by 10.
void from(Bank& bank, int at, const Bank& source, int first, int last) {
  for (int p = first; p <= last; ++p) std::memcpy(bank[at + p - first], source[p], kProgramBytes);
}

// Each call edits a fresh copy, so no row sees another's changes. The copy is of the named bank,
// so a row that writes a bank must have bank.syx as its IN, by name or through standard input.
// edit must be set, since calling an empty std::function throws.
Image edited(const Edit& edit) {
  Bank bank;
  std::memcpy(bank, named_bank(), sizeof bank);
  edit(bank);
  return image_of(bank);
}

// The listing of a bank named "NAME NN", each line after prefix.
std::string listing(const std::string& prefix, const char* name) {
  std::string text;
  for (int p = 0; p < kPrograms; ++p) {
    // The number is padded with a blank and the one in the name with a zero: "other.syx:" and 7
    // give "other.syx: 7  Othr 07". That takes 22 bytes with its line end; a prefix too long for
    // the 64 would be cut without notice and lose the line end.
    char line[64];
    std::snprintf(line, sizeof line, "%s%2d  %s %02d\n", prefix.c_str(), p, name, p);
    text += line;
  }
  return text;
}

// ------------------------------------------------------------ the table

struct Invocation {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores, as GoogleTest demands.
  const char* label;
  std::vector<std::string> args;
  // Keys of fixture_files(). The test also expects these to be all that is left in the directory
  // afterwards, apart from made and link.syx, so a row for a missing file simply leaves its name
  // out.
  std::vector<std::string> files;  // the directory starts with these
  int status;                      // the exit status, or kUsage
  // Not compared when made is "-": standard output is then the dump, and the command's report is
  // expected in err instead.
  std::string out;                 // standard output, exactly
  std::string err;                 // the start of standard error; empty: nothing on it
  // Null means that no file may appear, which is how the failing rows check that a refused command
  // leaves nothing behind. A name given here must not be in files too, or it would be expected
  // twice in the directory.
  const char* made = nullptr;      // the file written, or "-" for standard output
  Edit edit = nullptr;             // what it holds: the named bank so edited
  // A key of fixture_files() whose content is fed to standard input; null gives the command
  // /dev/null, which reads as empty. The file need not be in files, as it is kept outside the
  // command's directory.
  const char* stdin_file = nullptr;
  const char* link = nullptr;      // link.syx, a symbolic link to this file
};

// GoogleTest prints a parameter with this operator; without it, a failure would show the raw bytes
// of the struct instead of the label.
std::ostream& operator<<(std::ostream& out, const Invocation& c) {
  return out << c.label;
}

// Stands for exit status 2 together with the usage hint after the error. It is negative so that it
// cannot equal a real exit status, and not -1, which run_command reports for a program that did
// not exit.
constexpr int kUsage = -2;
// Must stay above kInvocations: globals of one source file are initialised from top to bottom, and
// the table copies this string while it is being built.
const std::string kDashes = "timbrale: only one input can be '-', standard input (a file of that name is ./-)\n";

// clang-format off
const Invocation kInvocations[] = {
    // copy
    {"CopyFromFilesAndIn", {"copy", "40=other.syx:12", "41=other.syx:3-6", "50=7", "bank.syx", "new.syx"},
     {"bank.syx", "other.syx"}, 0, "copied 6 programs, in place of 40 Prog 40, 41 Prog 41, 42 Prog 42, 43 Prog 43\n"
     "  and 2 more of bank.syx\n  (40=other.syx:12 41=other.syx:3-6 50=7)\n", "", "new.syx",
     [](Bank& b) { from(b, 40, other_bank(), 12, 12); from(b, 41, other_bank(), 3, 6); from(b, 50, named_bank(), 7, 7); }},
    {"CopyTakesFromInAsRead", {"copy", "11=10", "12=11", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "copied 2 programs, in place of 11 Prog 11 and 12 Prog 12 of bank.syx\n  (11=10 12=11)\n", "", "new.syx", [](Bank& b) { from(b, 11, named_bank(), 10, 11); }},
    {"CopyToTheLastProgram", {"copy", "96=other.syx:0-3", "bank.syx", "new.syx"}, {"bank.syx", "other.syx"}, 0,
     "copied 4 programs, in place of 96 Prog 96, 97 Prog 97, 98 Prog 98 and 99 Prog\n"
     "  99 of bank.syx\n  (96=other.syx:0-3)\n", "", "new.syx", [](Bank& b) { from(b, 96, other_bank(), 0, 3); }},
    {"CopyFromAFileWithAColon", {"copy", "0=a:b.syx:99", "bank.syx", "new.syx"}, {"bank.syx", "a:b.syx"}, 0,
     "copied 1 program, in place of 0 Prog 00 of bank.syx (0=a:b.syx:99)\n", "", "new.syx", [](Bank& b) { from(b, 0, other_bank(), 99, 99); }},
    {"CopyFromStandardInputTwice", {"copy", "1=-:5", "2=-:9", "bank.syx", "new.syx"}, {"bank.syx", "other.syx"}, 0,
     "copied 2 programs, in place of 1 Prog 01 and 2 Prog 02 of bank.syx\n  (1=-:5 2=-:9)\n", "", "new.syx",
     [](Bank& b) { from(b, 1, other_bank(), 5, 5); from(b, 2, other_bank(), 9, 9); }, "other.syx"},
    {"CopyIntoStandardOutput", {"copy", "3=other.syx:4", "-", "-"}, {"other.syx"}, 0, "",
     "copied 1 program, in place of 3 Prog 03 of standard input (3=other.syx:4)\n", "-", [](Bank& b) { from(b, 3, other_bank(), 4, 4); }, "bank.syx"},
    {"CopyOverlappingTargets", {"copy", "40=1-3", "42=other.syx:7", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy: '42=other.syx:7': its program 42 overlaps 40 to 42 of '40=1-3'\n"},
    {"CopyASlotNamedTwice", {"copy", "40=1", "40=other.syx:1", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy: '40=other.syx:1': program 40 is named twice, also by '40=1'\n"},
    {"CopyABackwardRange", {"copy", "40=6-3", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy: '40=6-3': the programs run backward, from 6 to 3\n"},
    {"CopyPast99", {"copy", "97=0-3", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy: '97=0-3': programs 0 to 3 into 97 on would run to 100, past 99\n"},
    {"CopyProgram100", {"copy", "40=100", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy: '40=100': not AT=[FILE:]N[-M] with programs from 0 to 99\n"},
    {"CopyWithoutAt", {"copy", "other.syx:3", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy: 'other.syx:3': not AT=[FILE:]N[-M]\n"},
    {"CopyAnEmptyFile", {"copy", "4=:3", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy: '4=:3': no FILE before the ':'\n"},
    {"CopyWithoutSpec", {"copy", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: copy needs a SPEC and two files, IN and OUT\n"},
    {"CopyFromAMissingFile", {"copy", "4=absent.syx:3", "bank.syx", "new.syx"}, {"bank.syx"}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n"},
    {"CopyIntoAMissingIn", {"copy", "4=3", "absent.syx", "new.syx"}, {}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n"},
    {"CopyFromABadFile", {"copy", "4=short.syx:3", "bank.syx", "new.syx"}, {"bank.syx", "short.syx"}, 1, "",
     "timbrale: short.syx: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n"},
    {"CopyOverAnExistingFile", {"copy", "4=3", "bank.syx", "out.syx"}, {"bank.syx", "out.syx"}, 1, "",
     "timbrale: out.syx: File Exists - Select Another Name!!!\n"},
    {"CopyFromEmptyStandardInput", {"copy", "4=-:3", "bank.syx", "new.syx"}, {"bank.syx"}, 1, "",
     "timbrale: standard input: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n"},

    // swap
    {"Swap", {"swap", "3", "97", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "swapped programs 3 (Prog 03) and 97 (Prog 97)\n", "", "new.syx",
     [](Bank& b) { from(b, 3, named_bank(), 97, 97); from(b, 97, named_bank(), 3, 3); }},
    {"SwapThroughPipes", {"swap", "0", "1", "-", "-"}, {}, 0, "", "swapped programs 0 (Prog 00) and 1 (Prog 01)\n",
     "-", [](Bank& b) { from(b, 0, named_bank(), 1, 1); from(b, 1, named_bank(), 0, 0); }, "bank.syx"},
    {"SwapOneProgramWithItself", {"swap", "5", "5", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: swap: A and B are both program 5\n"},
    {"SwapProgram100", {"swap", "5", "100", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: swap: program '100': not a number from 0 to 99\n"},
    {"SwapWithoutOut", {"swap", "5", "6", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: swap needs two programs, A and B, and two files, IN and OUT\n"},
    {"SwapInAMissingFile", {"swap", "5", "6", "absent.syx", "new.syx"}, {}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n"},

    // rename
    {"Rename", {"rename", "12", "Night Pad", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "renamed program 12 (Prog 12) to 'Night Pad'\n", "", "new.syx",
     [](Bank& b) { std::memcpy(b[12], "Night Pad ", kNameBytes); }},
    {"RenameTenCharacters", {"rename", "0", "ABCDEFGHIJ", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "renamed program 0 (Prog 00) to ABCDEFGHIJ\n", "", "new.syx",
     [](Bank& b) { std::memcpy(b[0], "ABCDEFGHIJ", kNameBytes); }},
    {"RenameEmpty", {"rename", "30", "", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: rename: NAME '': empty, or blanks only: the display would show no name\n"},
    {"RenameTooLong", {"rename", "12", "ABCDEFGHIJK", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: rename: NAME 'ABCDEFGHIJK': 11 characters, and the instrument's display shows 10\n"},
    {"RenameNotAscii", {"rename", "12", "Caf\xc3\xa9", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: rename: NAME 'Caf\xc3\xa9': character 4 is not printable ASCII, all that the "
     "instrument's display shows\n"},
    {"RenameAControlByte", {"rename", "12", "a\x1b[2J", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: rename: NAME 'a?[2J': character 2 is not printable ASCII"},
    {"RenameIntoStandardOutputFromAMissingFile", {"rename", "1", "x", "absent.syx", "-"}, {}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n"},

    // morph (the way itself: test_variation.cpp)
    {"MorphFromInToAnotherFile", {"morph", "3", "other.syx:7", "--start", "90", "--end", "93", "bank.syx", "new.syx"},
     {"bank.syx", "other.syx"}, 0, "morphed programs 90 to 93 on the way from 3 to other.syx:7\n", "", "new.syx",
     [](Bank& b) { morph_range(b, named_bank()[3], other_bank()[7], 90, 93); }},
    {"MorphWithTheOptionsFirst", {"morph", "--start", "0", "--end", "0", "a:b.syx:99", "5", "bank.syx", "new.syx"},
     {"bank.syx", "a:b.syx"}, 0, "morphed programs 0 to 0 on the way from a:b.syx:99 to 5\n", "", "new.syx",
     [](Bank& b) { morph_range(b, other_bank()[99], named_bank()[5], 0, 0); }},
    {"MorphOverAAndB", {"morph", "91", "bank.syx:93", "--start", "90", "--end", "93", "bank.syx", "new.syx"},
     {"bank.syx"}, 0, "morphed programs 90 to 93 on the way from 91 to bank.syx:93\n",
     "timbrale: A 91 lies in --start 90 --end 93: program 91 is replaced too\n"
     "timbrale: B 93 lies in --start 90 --end 93: program 93 is replaced too\n", "new.syx",
     [](Bank& b) { morph_range(b, named_bank()[91], named_bank()[93], 90, 93); }},
    {"MorphFromAnotherFilesProgramsInTheRange", {"morph", "other.syx:90", "other.syx:91", "--start", "90", "--end", "91",
     "bank.syx", "new.syx"}, {"bank.syx", "other.syx"}, 0,
     "morphed programs 90 to 91 on the way from other.syx:90 to other.syx:91\n", "", "new.syx",
     [](Bank& b) { morph_range(b, other_bank()[90], other_bank()[91], 90, 91); }},
    {"MorphThroughPipes", {"morph", "--start", "10", "--end", "12", "--", "-:4", "2", "-", "-"}, {}, 0, "",
     "morphed programs 10 to 12 on the way from -:4 to 2\n", "-",
     [](Bank& b) { morph_range(b, named_bank()[4], named_bank()[2], 10, 12); }, "bank.syx"},
    {"MorphOneProgramToItself", {"morph", "5", "bank.syx:5", "--start", "90", "--end", "93", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: morph: A and B are both program 5 of bank.syx: a morph needs two"},
    {"MorphTheSameSound", {"morph", "5", "20", "--start", "90", "--end", "93", "dups.syx", "new.syx"}, {"dups.syx"}, 1,
     "", "timbrale: morph: 5 and 20 are the same sound: nothing lies between them"},
    {"MorphProgram100", {"morph", "5", "100", "--start", "90", "--end", "93", "bank.syx", "new.syx"}, {"bank.syx"},
     kUsage, "", "timbrale: morph: '100': not a program, N or FILE:N with N from 0 to 99\n"},
    {"MorphAnEmptyFile", {"morph", ":5", "6", "--start", "90", "--end", "93", "bank.syx", "new.syx"}, {"bank.syx"},
     kUsage, "", "timbrale: morph: ':5': not a program, N or FILE:N with N from 0 to 99\n"},
    {"MorphBackward", {"morph", "5", "6", "--start", "93", "--end", "90", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage,
     "", "timbrale: --start 93 is above --end 90\n"},
    {"MorphWithoutEnd", {"morph", "5", "6", "--start", "90", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: morph needs --end E: it replaces programs S to E, and only those"},
    {"MorphWithoutOut", {"morph", "5", "6", "--start", "90", "--end", "93", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: morph needs two programs, A and B, and two files, IN and OUT"},
    {"MorphFromAMissingFile", {"morph", "absent.syx:3", "6", "--start", "90", "--end", "93", "bank.syx", "new.syx"},
     {"bank.syx"}, 1, "", "timbrale: absent.syx: File Does Not Exist!!!\n"},
    {"MorphOverAnExistingFile", {"morph", "3", "6", "--start", "90", "--end", "93", "bank.syx", "out.syx"},
     {"bank.syx", "out.syx"}, 1, "", "timbrale: out.syx: File Exists - Select Another Name!!!\n"},

    // dups: a member a line, a blank line between groups
    {"DupsEqualButTheName", {"dups", "dups.syx"}, {"dups.syx"}, 0,
     "dups.syx:5 Prog 05\ndups.syx:20 Copy of 5\ndups.syx:30 Prog 05\n"
     "\n"
     "dups.syx:7 Prog 07\ndups.syx:8 Prog 08\n", ""},
    {"DupsAcrossFiles", {"dups", "mixed.syx", "dups.syx"}, {"mixed.syx", "dups.syx"}, 0,
     "mixed.syx:0 Othr 00\ndups.syx:5 Prog 05\ndups.syx:20 Copy of 5\ndups.syx:30 Prog 05\n"
     "\n"
     "mixed.syx:1 Othr 01\ndups.syx:7 Prog 07\ndups.syx:8 Prog 08\n", ""},
    {"DupsNone", {"dups", "bank.syx"}, {"bank.syx"}, 0, "", ""},
    // A file is read once however it is named: the same name, another
    // spelling, a symbolic link.
    {"DupsAFileNamedThrice", {"dups", "mixed.syx", "./mixed.syx", "link.syx", "mixed.syx"}, {"mixed.syx"}, 0, "", "",
     nullptr, nullptr, nullptr, "mixed.syx"},
    {"DupsAFileNamedTwiceAmongOthers", {"dups", "dups.syx", "mixed.syx", "link.syx"}, {"mixed.syx", "dups.syx"}, 0,
     "dups.syx:5 Prog 05\ndups.syx:20 Copy of 5\ndups.syx:30 Prog 05\nmixed.syx:0 Othr 00\n"
     "\n"
     "dups.syx:7 Prog 07\ndups.syx:8 Prog 08\nmixed.syx:1 Othr 01\n", "", nullptr, nullptr, nullptr, "dups.syx"},
    // --names: under its line; the line is there when none share a name.
    {"DupsAndNames", {"dups", "--names", "dups.syx"}, {"dups.syx"}, 0,
     "dups.syx:5 Prog 05\ndups.syx:20 Copy of 5\ndups.syx:30 Prog 05\n"
     "\n"
     "dups.syx:7 Prog 07\ndups.syx:8 Prog 08\n"
     "\n"
     "names shared by different sounds:\n"
     "dups.syx:60 Prog 61\ndups.syx:61 Prog 61\n", ""},
    {"DupsNamesWithoutDuplicates", {"dups", "--names", "bank.syx"}, {"bank.syx"}, 0,
     "names shared by different sounds:\n", ""},
    {"DupsWithinZero", {"dups", "--within", "0", "dups.syx"}, {"dups.syx"}, 0,
     "dups.syx:5 Prog 05\ndups.syx:20 Copy of 5\ndups.syx:30 Prog 05\n"
     "\n"
     "dups.syx:7 Prog 07\ndups.syx:8 Prog 08\n", ""},
    {"DupsWithinOne", {"dups", "--within", "1", "dups.syx"}, {"dups.syx"}, 0,
     "dups.syx:5 Prog 05\ndups.syx:20 Copy of 5\ndups.syx:30 Prog 05\n"
     "\n"
     "dups.syx:7 Prog 07\ndups.syx:8 Prog 08\n"
     "\n"
     "dups.syx:39 Prog 39\ndups.syx:40 Prog 40\n", ""},
    {"DupsWithinTooFar", {"dups", "--within", "100000", "dups.syx"}, {"dups.syx"}, kUsage, "",
     "timbrale: --within '100000': not a number from 0 to 99999\n"},
    {"DupsFromStandardInput", {"dups", "-"}, {}, 0,
     "-:5 Prog 05\n-:20 Copy of 5\n-:30 Prog 05\n\n-:7 Prog 07\n-:8 Prog 08\n", "", nullptr, nullptr, "dups.syx"},
    {"DupsAMissingFile", {"dups", "bank.syx", "absent.syx"}, {"bank.syx"}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n"},
    {"DupsWithoutFile", {"dups"}, {}, kUsage, "", "timbrale: dups needs a FILE to search\n"},

    // list
    {"ListTwoFiles", {"list", "bank.syx", "other.syx"}, {"bank.syx", "other.syx"}, 0,
     listing("bank.syx:", "Prog") + listing("other.syx:", "Othr"), ""},
    {"ListAFileNamedThrice", {"list", "other.syx", "./other.syx", "link.syx"}, {"other.syx"}, 0,
     listing("other.syx:", "Othr"), "", nullptr, nullptr, nullptr, "other.syx"},
    {"ListAMissingFileAmongOthers", {"list", "absent.syx", "other.syx"}, {"other.syx"}, 1, listing("other.syx:", "Othr"),
     "timbrale: absent.syx: File Does Not Exist!!!\n"},
    {"ListStandardInputAmongOthers", {"list", "-", "other.syx"}, {"other.syx"}, 0,
     listing("-:", "Prog") + listing("other.syx:", "Othr"), "", nullptr, nullptr, "bank.syx"},
    {"ListTwoStandardInputs", {"list", "-", "-"}, {}, kUsage, "", kDashes},
};
// clang-format on

class BankCommands : public ::testing::TestWithParam<Invocation> {};

// Runs one row: lays out its files, runs the command, then checks the status, standard output,
// standard error and, last, the directory. The checks are EXPECT, not ASSERT, so one failing row
// shows all that differs at once.
TEST_P(BankCommands, StatusOutputAndFiles) {
  const Invocation& c = GetParam();
  TempDir dir;
  // A second directory for the input fed through standard input, as any extra file in dir would
  // upset the comparison of its entries below.
  TempDir captures;
  for (const std::string& name : c.files) dir.write(name, fixture_files().at(name));
  // The target is a bare name, which a symbolic link resolves from its own directory, so link.syx
  // leads to the file beside it.
  if (c.link != nullptr) std::filesystem::create_symlink(c.link, dir.path() / "link.syx");
  if (c.stdin_file != nullptr) captures.write("in", fixture_files().at(c.stdin_file));
  // Kept in a variable because run_command gets a pointer into it, which has to stay valid for the
  // whole call. The path is made for each row, but passed on only when the file was written.
  const std::string in_path = (captures.path() / "in").string();

  const cli_testing::CommandRun run =
      run_command(dir, c.args, "C.UTF-8", nullptr, c.stdin_file != nullptr ? in_path.c_str() : nullptr);
  const bool usage = c.status == kUsage;
  // Standard error is added to the message because it usually tells why a status is not the
  // expected one.
  EXPECT_EQ(run.status, usage ? 2 : c.status) << "stderr: " << run.err;
  const bool dump_out = c.made != nullptr && std::string(c.made) == "-";
  // A dump on standard output is compared byte for byte with the edited bank. The checks of width
  // and tabs are for text, so they are left to the other branch.
  if (dump_out) {
    EXPECT_EQ(Image(run.out.begin(), run.out.end()), edited(c.edit));
  } else {
    EXPECT_EQ(run.out, c.out);
    // Results fit 80 columns, with no tab to widen them (ASCII here: a byte
    // a column).
    for (std::size_t start = 0, end; start < run.out.size(); start = end + 1) {
      // find gives npos when the last line has no line end, and min turns that into the end of the
      // text. For "ab\ncd" the lines are 0 to 2 and 3 to 5; start then becomes 6, past the size,
      // and the loop stops. Empty output never enters it.
      end = std::min(run.out.find('\n', start), run.out.size());
      const std::string line = run.out.substr(start, end - start);
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
  }
  // An empty c.err demands an empty standard error, so a warning nobody expected fails a row even
  // when its status is 0.
  cli_testing::expect_error_line(run, c.err, usage);

  // The files it started from are untouched; the one it made holds the edited bank.
  std::vector<std::string> expected = c.files;
  if (c.made != nullptr && !dump_out) expected.push_back(c.made);
  if (c.link != nullptr) expected.push_back("link.syx");
  // The vectors are compared position by position, while the names above were appended in the
  // row's order. An exact match also catches leftovers, such as a partly written OUT after an
  // error.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.entries(), expected);
  // Covers the failing rows too: out.syx must still hold its five bytes after a command that was
  // refused because it exists.
  for (const std::string& name : c.files) EXPECT_EQ(dir.read(name), fixture_files().at(name)) << name;
  if (c.made != nullptr && !dump_out) {
    EXPECT_EQ(dir.read(c.made), edited(c.edit));
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, BankCommands, ::testing::ValuesIn(kInvocations),
                         [](const ::testing::TestParamInfo<Invocation>& param_info) {
                           // The label alone names the case, as in
                           // Commands/BankCommands.StatusOutputAndFiles/CopyPast99, so one row can
                           // be picked with a filter and keeps its name when rows are added or
                           // moved.
                           return std::string(param_info.param.label);
                         });

}  // namespace
