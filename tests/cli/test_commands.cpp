// The commands as a user runs them from the shell: one table of invocations
// with the files they start from, their exit status, standard output and
// the first words of standard error; and the files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "evolve/session.h"
#include "tests/cli/command_run.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"

namespace {

using cli_testing::run_command;
using dump_testing::Image;
using dump_testing::image_of;
using testing_support::TempDir;

// ------------------------------------------------------------ the files

// A bank with names that test the showing of names: a code-page-437 letter
// and control bytes, an empty name, a name of all ten bytes, leading blanks.
Image odd_names_image() {
  // Starting from zeroed programs and the same fill as the plain named bank keeps programs 4 to 99
  // at their usual names. The four memory writes below come after the fill because the fill writes
  // names too, and would put "Prog 00" to "Prog 03" back over them.
  Bank bank{};
  cli_testing::fill_named_bank(bank);
  // The literal is exactly ten bytes: three letters, 0x82, a blank, "Pad", 0x1b and "!". In code
  // page 437, 0x82 is é. The list rows expect it as the two UTF-8 bytes c3 a9 in a UTF-8 locale
  // and as "?" in the C locale, while 0x1b comes out as a blank in both, so no escape reaches the
  // terminal.
  std::memcpy(bank[0], "Caf\x82 Pad\x1b!", kNameBytes);
  // Ten zero bytes make a name with nothing to show. Its line in the listing is still printed, as
  // the number 1 and the two blanks that follow every number, so the lines after it keep their
  // places.
  std::memset(bank[1], 0, kNameBytes);
  // Ten letters fill the field, and the copy leaves out the literal's own terminating zero. Code
  // that read the name as a C string would run on into the bytes after it; the expected
  // "ABCDEFGHIJ" holds just when reading stops at the width of the field.
  std::memcpy(bank[2], "ABCDEFGHIJ", kNameBytes);
  // Two blanks, four letters, three zeros and 0x7f add up to ten bytes. The expected listing is "
  // lead": the blanks in front are part of the name and stay, while the zeros and the control byte
  // at the end leave nothing on the line.
  std::memcpy(bank[3], "  lead\0\0\0\x7f", kNameBytes);
  return image_of(bank);
}

// The named bank with bytes changed in programs 5, 7, 9 and 99 and in the header.
Image changed_image() {
  // The same fill as the named bank, so that a diff between the two reports the edits made below
  // and nothing else. Every edit here has its counterpart in kChangedDiff and kChangedValues;
  // changing one means changing all three, and the reversed text in the DiffNamesFromBothSides row
  // as well.
  Bank bank{};
  cli_testing::fill_named_bank(bank);
  // XOR with 0x81 turns over the top and the bottom bit, so the byte is sure to differ and its
  // sign changes. The XOR is done in int, and the cast brings the result back into a signed byte:
  // 2 becomes 0x83, which reads as -125, and -81 (0xaf) becomes 0x2e, which is 46. Flipping the
  // same byte twice would restore it, so each position is listed once.
  auto flip = [&bank](int p, int b) { bank[p][b] = static_cast<std::int8_t>(bank[p][b] ^ 0x81); };
  // Byte 11 holds the type of the first effect. The diff counts it under "effect types" and not
  // under "first effect", and the listing by value shows it as type 2 -> type -125.
  flip(5, 11);
  // Bytes 20 and 21 are the first two parameters of the first effect: -81 becomes 46 and -74
  // becomes 55, while the six after them stay. That gives the "first effect 2" in the short form
  // of the diff.
  flip(5, 20);
  flip(5, 21);
  // Ten bytes with three blanks at the end. The expected count "name 7" comes from comparing byte
  // by byte with "Prog 07": all seven characters differ, and the padding is blank in both, so it
  // adds nothing. A replacement that shared a letter at the same place would lower the count.
  std::memcpy(bank[7], "Renamed   ", kNameBytes);
  // One byte for each group the diff tells apart. Byte 10 lies outside the genes (117 -> -12,
  // "other 1"), 12 is the second effect's type (13 -> -116), 28 its first parameter (-13 -> 114),
  // 36 is in tone1 (43 -> -86) and 103 in tone14 (0 -> -127). The two tone bytes add up to "tone
  // 2" in the short form but take a line each in the listing by value.
  for (const int b : {10, 12, 28, 36, 103}) flip(9, b);
  // The last program of the bank, changed in a byte outside the genes, shows that the comparison
  // runs to the end and that two-digit numbers fill the column that 5, 7 and 9 pad with a blank.
  // The value goes from -102 (0x9a) to 27 (0x1b).
  flip(99, 123);
  Image image = image_of(bank);
  // The header is no part of Bank, so it can be changed after packing but not before. Only the
  // lowest bit is turned over, which leaves bit 7 as it was; the diff reports it apart from the
  // programs, as "header: 1 byte differs".
  image[2] ^= 0x01;
  return image;
}

// The image comes in by value, so the caller's bank stays as it was and one bank can serve as the
// source of several fixtures. The offset isn't checked: it must lie inside the image.
Image with_byte(Image image, std::size_t offset, std::uint8_t value) {
  image[offset] = value;
  return image;
}

// Works both ways on a copy. A smaller size cuts bytes off the end, a larger one adds zeros:
// kDumpBytes - 1 loses the last byte of the dump, kDumpBytes + 1 gains one zero, and an empty
// image resized to 5 is five zero bytes.
Image resized(Image image, std::size_t size) {
  image.resize(size, 0);
  return image;
}

// The files a directory can start with.
const std::map<std::string, Image>& fixture_files() {
  // Built once, on the first call, and constant from then on. The test writes its files from these
  // images and later compares the directory with the same images, so both sides of that comparison
  // have one source.
  static const std::map<std::string, Image> files = [] {
    // The damaged dumps are made from this one valid image with a single change each, so a refusal
    // can have but one cause: the length, a byte with bit 7 set, or the sentinel. "two banks.syx"
    // has the content of "changed.syx" under a name with a blank, for the quoting in the summary.
    // "out.syx" is five zeros and no dump at all: it is there to be in the way of an output file.
    const Image bank = cli_testing::named_image();
    return std::map<std::string, Image>{
        {"bank.syx", bank},
        {"-dash.syx", bank},
        {"odd.syx", odd_names_image()},
        {"changed.syx", changed_image()},
        {"two banks.syx", changed_image()},
        {"short.syx", resized(bank, kDumpBytes - 1)},
        {"long.syx", resized(bank, kDumpBytes + 1)},
        {"empty.syx", {}},
        {"eightbit.syx", with_byte(bank, 100, bank[100] | 0x80)},
        {"nosentinel.syx", with_byte(bank, kSentinelOffset, 0xF0)},
        {"header8.syx", with_byte(bank, 1, 0xFF)},
        // Bits 3 to 6 of the short group's high-bit byte carry nothing.
        {"quietbits.syx", with_byte(bank, kShortGroupOffset, bank[kShortGroupOffset] | 0x78)},
        {"out.syx", resized({}, 5)},
    };
  }();
  // The reference stays valid until the program ends. Callers look names up with at(), which
  // throws for a name that isn't in the map, so a misspelt fixture in the table fails its test
  // instead of starting from an empty file.
  return files;
}

// ------------------------------------------------------------ expected output

// The listing of the named bank, with the first names replaced.
std::string listing(const std::vector<std::string>& first_names = {}) {
  // Builds the text that list should print, without using any of the command's own code. An entry
  // of first_names takes the place of the program with the same index; the programs past its end
  // keep the names of the named bank.
  std::string text;
  for (int p = 0; p < kPrograms; ++p) {
    // Ample for a line: the longest name in use is kOddNames with 11 bytes, which with four bytes
    // of number and blanks, the newline and the closing zero makes 17. snprintf would cut a longer
    // one short, newline included, and the comparison would then fail.
    char line[64];
    // The size is cast to int so that signed p isn't compared with an unsigned number. With four
    // names given, p from 0 to 3 takes this branch and p = 4 is the first to get "Prog 04". An
    // empty string counts as a name given: it yields " 1  " and the newline, with both blanks
    // kept.
    if (p < static_cast<int>(first_names.size())) {
      std::snprintf(line, sizeof line, "%2d  %s\n", p, first_names[p].c_str());
    } else {
      // The number is padded with a blank in front and with a zero inside the name, so program 5
      // reads " 5  Prog 05" and program 42 reads "42  Prog 42".
      std::snprintf(line, sizeof line, "%2d  Prog %02d\n", p, p);
    }
    text += line;
  }
  return text;
}

// One byte longer than the ten in the bank, because 0x82 turns into two bytes of UTF-8. The
// constant has to stand above kInvocations: both are set up at program start in the order of this
// file, and the table copies the string into its rows.
const std::string kOddNames = "Caf\xc3\xa9 Pad !";  // é in UTF-8, the escape as a blank

// What diff prints for the named bank against changed_image(), one line for each program with a
// difference and one for the header. Program 5 has three flipped bytes: 11 is counted under the
// effect types, 20 and 21 under the first effect. Program 7 shows the old and the new name, the
// others just the one both files share. Swapping the two files turns the arrow's names round and
// leaves every count as it is.
const std::string kChangedDiff =
    " 5 Prog 05: effect types 1, first effect 2\n"
    " 7 Prog 07 -> Renamed: name 7\n"
    " 9 Prog 09: effect types 1, second effect 1, tone 2, other 1\n"
    "99 Prog 99: other 1\n"
    "header: 1 byte differs\n";

// The same differences by value: bytes are flipped with 0x81, so 2 becomes
// -125, 13 becomes -116, 0 becomes -127. An effect's new values are
// carried on to a line of their own, under the old.
const std::string kChangedValues =
    " 5 effect1  type 2 (-81 -74 -67 -60 -53 -46 -39 -32)\n"
    "            -> type -125 (46 55 -67 -60 -53 -46 -39 -32)\n"
    " 7 name     Prog 07 -> Renamed\n"
    " 9 effect2  type 13 (-13 -6 1 8 15 22 29 36)\n"
    "            -> type -116 (114 -6 1 8 15 22 29 36)\n"
    " 9 tone1    43 -> -86\n"
    " 9 tone14   0 -> -127\n"
    " 9 byte 10  117 -> -12\n"
    "99 byte 123 -102 -> 27\n"
    "header: 1 byte differs\n";

// Shared by four rows that ask for the same run in different spellings: values as separate words,
// values after "=", options behind the files, and options cut short, such as --mod for --model.
// The second line repeats the options in one fixed order and in full, so equal text shows that all
// four were understood alike.
const std::string kRun10To12 =
    "generated programs 10 to 12 from model 3 with seed 4242\n"
    "  (--model 3 --start 10 --end 12 --seed 4242)\n";

// The help of commands, whole: the usage broken under the first option, the
// texts of the options in one column (three blanks after the longest, or
// two where that would pass column 20), a text too long for its line
// carried on under itself.
const std::string kGenerateHelp =
    "Usage: timbrale generate --model M --start A --end B [--strength W | --nudge W]\n"
    "                         [--retype T] [--settings WHERE] [--draw-from SET]\n"
    "                         [--draw-file FILE] [--keep GENES] [--names numbered]\n"
    "                         [--seed S] IN OUT\n"
    "generate programs A to B from model M of IN into the new file OUT\n"
    "\n"
    "Options:\n"
    "  --model M         the model program, 0 to 99\n"
    "  --start A         the first program to replace, 0 to 99\n"
    "  --end B           the last, A to 99 (--start 0 --end 99: the whole bank)\n"
    "  --strength W      1 (near the model) to 100 (the full run, the default)\n"
    "  --nudge W         1 to 100: vary around the model's values, as evolve does\n"
    "  --retype T        0 to 32: effects of type T at plain settings, as evolve\n"
    "                    tries\n"
    "  --settings WHERE  with --retype: parameters at the middle (default), or by\n"
    "                    turns a quarter and three quarters up, low or high first\n"
    "  --draw-from SET   draw the genes from these programs, as 0-37,50 or name:WORD\n"
    "  --draw-file FILE  the file of those programs (default IN; all of it without\n"
    "                    --draw-from)\n"
    "  --keep GENES      genes kept from the model, comma-separated, of: effect1,\n"
    "                    effect2, tone1 to tone16, effects, tone\n"
    "  --names numbered  name each program by the model and its own number\n"
    "  --seed S          0 to 65535: the same S repeats the run (default: random)\n";

// Here the texts of the options start at column 20. The longest option, such as "--mate-file
// FILE", has 16 characters after two blanks; three more blanks would lead to column 21, past the
// limit, so there are two. The usage goes on 22 blanks in, the length of "Usage: timbrale cross ",
// which puts each bracket under --model. Adding a longer option moves these texts, and the
// constant has to follow.
const std::string kCrossHelp =
    "Usage: timbrale cross --model M --mate N [--mate-file FILE] --start A --end B\n"
    "                      [--bias P | --merge C | --blend] [--third T]\n"
    "                      [--strength W | --nudge W] [--draw-from SET]\n"
    "                      [--draw-file FILE] [--keep GENES] [--names numbered]\n"
    "                      [--seed S] IN OUT\n"
    "children of programs M and N into A to B, in the new file OUT\n"
    "\n"
    "Options:\n"
    "  --model M         the first parent, 0 to 99: its name and bytes outside genes\n"
    "  --mate N          the second parent, 0 to 99\n"
    "  --mate-file FILE  take the second parent from this dump file (default: IN)\n"
    "  --start A         the first child, 0 to 99, with neither parent from A to B\n"
    "  --end B           the last child, A to 99\n"
    "  --bias P          percent chance of each gene from the mate (default 50)\n"
    "  --merge C         0 to 99: the genes the mate changed from C join the model's\n"
    "  --blend           each tone and each effect of one type halfway to the mate\n"
    "  --third T         with --merge, 0 to 99: the genes a third parent T changed\n"
    "                    from C join too\n"
    "  --strength W      1 to 100: mutate each child as generate does (default: no)\n"
    "  --nudge W         1 to 100: nudge each child as generate does\n"
    "  --draw-from SET   draw the genes from these programs, as 0-37,50 or name:WORD\n"
    "  --draw-file FILE  the file of those programs (default IN; all of it without\n"
    "                    --draw-from)\n"
    "  --keep GENES      genes always from the model\n"
    "  --names numbered  name each child by the model and its own number\n"
    "  --seed S          0 to 65535: the same S repeats the run (default: random)\n";

// The other case of the column rule: the longest option is "--values", so two blanks, eight
// characters and three blanks put its text at column 13, well short of 20. The usage fits one line
// and isn't broken.
const std::string kDiffHelp =
    "Usage: timbrale diff [--values] A B\n"
    "which programs of two dump files differ, and in which bytes\n"
    "\n"
    "Options:\n"
    "  --values   each gene and byte that differs, with its old and new values\n";

// ------------------------------------------------------------ the table

enum class Out { Exact, Starts };

// One row of the table and one test. Rows are filled in by position, so the order of the fields is
// part of the table's format: a new field goes at the end with a default, or every row has to
// change. The two fields with defaults are last, because few rows need another value there.
struct Invocation {
  // Becomes the last part of the test's name, so it must be unique among the rows and made of
  // letters, digits and underscores, as GoogleTest asks of such names.
  const char* label;
  // The words after the program's name, each element being one argument whatever it holds. "two
  // banks.syx" with its blank, the empty string and bytes such as 0x1b stand in rows just as they
  // are, with no quoting.
  std::vector<std::string> args;
  // Each name must be a key of fixture_files(), and none may appear twice, because this list is
  // also the start of the expected directory listing. A row that tests an absent file leaves it
  // out here and names it in args alone.
  std::vector<std::string> files;  // the directory starts with these fixture files
  // kUsage is -2 and not plain 2 because diff also ends with 2 when a file can't be read.
  // DiffBadSecondFile expects 2 as an ordinary failure, DiffOneFile expects kUsage; with one value
  // for both, the test could not tell which of them should be followed by the hint.
  int status;                      // the exit status, or kUsage
  // With Out::Starts an empty text would match any output at all, so rows of that kind need some
  // text here. Rows that expect nothing on standard output leave it empty and stay with
  // Out::Exact.
  std::string out;                 // standard output: exactly, or its start (see out_kind)
  // How much is pinned down depends on where the text stops. ListShort ends with a newline and so
  // fixes its whole first line; ListLong stops after "Not a Valid M1 SYSEX" and leaves the rest
  // open. Rows with status 0 can have text here too: generate warns when the range takes in the
  // model, and still writes its file.
  std::string err;                 // the start of standard error; empty: nothing on it
  // Each of these must be a whole dump of kDumpBytes when the command is done. Rows that fail
  // leave the list empty, and that is a check as well: a half-written output file left behind
  // would be one entry too many in the directory.
  std::vector<std::string> made;   // files the command adds to the directory
  // Starts is for output that can't be known in full or isn't worth repeating: GenerateWithoutSeed
  // stops at "with seed " because the number is drawn at random, and several help texts are
  // checked by their first line alone.
  Out out_kind = Out::Exact;
  // UTF-8 unless a row says otherwise, so that é can be shown and the result doesn't depend on the
  // locale of whoever runs the tests. ListInTheCLocale is the one row with "C"; since fields are
  // filled in by position, it has to spell out Out::Exact before it.
  const char* locale = "C.UTF-8";
};

// GoogleTest prints a test's parameter through this operator when it reports a failure. Without it
// the report would hold a dump of the struct's raw bytes, pointers included, which differ from run
// to run and tell the reader nothing.
std::ostream& operator<<(std::ostream& out, const Invocation& c) {
  return out << c.label;
}


// The status of a usage error: 2, with the hint at --help on standard error.
constexpr int kUsage = -2;

// clang-format off
const Invocation kInvocations[] = {
    // list
    {"ListNames", {"list", "bank.syx"}, {"bank.syx"}, 0, listing(), "", {}},
    {"ListShowsNamesInTheLocale", {"list", "odd.syx"}, {"odd.syx"}, 0,
     listing({kOddNames, "", "ABCDEFGHIJ", "  lead"}), "", {}},
    {"ListInTheCLocale", {"list", "odd.syx"}, {"odd.syx"}, 0,
     listing({"Caf? Pad !", "", "ABCDEFGHIJ", "  lead"}), "", {}, Out::Exact, "C"},
    {"ListHeaderWithBit7", {"list", "header8.syx"}, {"header8.syx"}, 0, listing(), "", {}},
    {"ListAfterDoubleDash", {"list", "--", "-dash.syx"}, {"-dash.syx"}, 0, listing(), "", {}},
    {"ListMissing", {"list", "absent.syx"}, {}, 1, "", "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"ListShort", {"list", "short.syx"}, {"short.syx"}, 1, "",
     "timbrale: short.syx: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n", {}},
    {"ListLong", {"list", "long.syx"}, {"long.syx"}, 1, "", "timbrale: long.syx: Not a Valid M1 SYSEX", {}},
    {"ListEmpty", {"list", "empty.syx"}, {"empty.syx"}, 1, "", "timbrale: empty.syx: Not a Valid M1 SYSEX", {}},
    {"ListEightBit", {"list", "eightbit.syx"}, {"eightbit.syx"}, 1, "",
     "timbrale: eightbit.syx: SYSEX FILE INVALID - FOUND 8-BIT DATA!!!\n", {}},
    {"ListNoSentinel", {"list", "nosentinel.syx"}, {"nosentinel.syx"}, 1, "",
     "timbrale: nosentinel.syx: SYSEX FILE INVALID - End-of-data Sentinel Not Found!!!\n", {}},
    {"ListADirectory", {"list", "."}, {}, 1, "", "timbrale: .: Could Not Open Input File!!! (Is a directory)\n", {}},
    {"ListNameWithControlBytes", {"list", "a\x1b[2Jb"}, {}, 1, "", "timbrale: a?[2Jb: File Does Not Exist", {}},
    {"ListWithoutFile", {"list"}, {}, kUsage, "", "timbrale: list needs a FILE", {}},
    {"ListAProgramNumber", {"list", "bank.syx", "90"}, {"bank.syx"}, kUsage, "",
     "timbrale: list: no file '90': list prints whole banks; for program 90, 'timbrale show bank.syx 90'\n", {}},
    {"ListAProgramRangeAlone", {"list", "90-92"}, {}, kUsage, "",
     "timbrale: list: no file '90-92': list prints whole banks; for programs 90-92, 'timbrale show FILE 90-92'\n", {}},
    {"ListUnknownOption", {"list", "--all", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: unknown option '--all'\n", {}},
    {"ListUnknownShortOption", {"list", "-a", "bank.syx"}, {"bank.syx"}, kUsage, "", "timbrale: unknown option '-a'\n", {}},
    {"ListHelp", {"list", "--help"}, {}, 0, "Usage: timbrale list FILE...\n", "", {}, Out::Starts},
    {"ListEmptyStandardInput", {"list", "-"}, {}, 1, "",
     "timbrale: standard input: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n", {}},

    // generate
    {"Generate", {"generate", "--model", "3", "--start", "10", "--end", "12", "--seed", "4242", "bank.syx", "out2.syx"},
     {"bank.syx"}, 0, kRun10To12, "", {"out2.syx"}},
    {"GenerateOptionsWithEquals", {"generate", "--model=3", "--start=10", "--end=12", "--seed=4242", "bank.syx", "new.syx"},
     {"bank.syx"}, 0, kRun10To12, "", {"new.syx"}},
    {"GenerateOptionsAfterFiles", {"generate", "bank.syx", "new.syx", "--seed", "4242", "--end", "12", "--start", "10",
     "--model", "3"}, {"bank.syx"}, 0, kRun10To12, "", {"new.syx"}},
    {"GenerateAbbreviatedOption", {"generate", "--mod", "3", "--sta", "10", "--end", "12", "--see", "4242", "bank.syx",
     "new.syx"}, {"bank.syx"}, 0, kRun10To12, "", {"new.syx"}},
    // A range that holds the model replaces it too, and says so.
    {"GenerateWholeBank", {"generate", "--model", "0", "--start", "0", "--end", "99", "--seed", "0", "bank.syx", "new.syx"},
     {"bank.syx"}, 0, "generated programs 0 to 99 from model 0 with seed 0\n"
                      "  (--model 0 --start 0 --end 99 --seed 0)\n",
     "timbrale: --model 0 lies in --start 0 --end 99: program 0 is replaced too\n", {"new.syx"}},
    {"GenerateTheModelAlone", {"generate", "--model", "12", "--start", "12", "--end", "12", "--seed", "0", "bank.syx",
                               "new.syx"}, {"bank.syx"}, 0,
     "generated programs 12 to 12 from model 12 with seed 0\n"
     "  (--model 12 --start 12 --end 12 --seed 0)\n",
     "timbrale: --model 12 lies in --start 12 --end 12: program 12 is replaced too\n", {"new.syx"}},
    {"GenerateTheModelNextToTheRange", {"generate", "--model", "9", "--start", "10", "--end", "12", "--seed", "0",
                                        "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 12 from model 9 with seed 0\n"
     "  (--model 9 --start 10 --end 12 --seed 0)\n", "", {"new.syx"}},
    // The range is never taken for granted: without it, nothing is written.
    // (The rules between options: test_options.cpp; each command keeps one
    // case of each rule it declares.)
    {"GenerateWithoutRange", {"generate", "--model", "3", "--seed", "0", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: generate needs --start A: it replaces programs A to B, and only those\n", {}},
    {"GenerateLeadingZeros", {"generate", "--model", "07", "--start", "099", "--end", "99", "--seed", "65535", "bank.syx",
                              "new.syx"},
     {"bank.syx"}, 0, "generated programs 99 to 99 from model 7 with seed 65535\n"
                      "  (--model 7 --start 99 --end 99 --seed 65535)\n",
     "", {"new.syx"}},
    {"GenerateWithoutSeed", {"generate", "--model", "3", "--start", "10", "--end", "19", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 19 from model 3 with seed ", "", {"new.syx"}, Out::Starts},
    {"GenerateOverAnExistingFile", {"generate", "--model", "3", "--start", "10", "--end", "19", "--seed", "1", "bank.syx", "out.syx"},
     {"bank.syx", "out.syx"}, 1, "", "timbrale: out.syx: File Exists - Select Another Name!!!\n", {}},
    {"GenerateOverItsInput", {"generate", "--model", "3", "--start", "10", "--end", "19", "--seed", "1", "bank.syx", "bank.syx"}, {"bank.syx"}, 1, "",
     "timbrale: bank.syx: File Exists - Select Another Name!!!\n", {}},
    {"GenerateIntoNoDirectory", {"generate", "--model", "3", "--start", "10", "--end", "19", "--seed", "1", "bank.syx", "nodir/new.syx"}, {"bank.syx"}, 1,
     "", "timbrale: nodir/new.syx: Could Not Open Output File!!! (No such file or directory)\n", {}},
    {"GenerateFromMissing", {"generate", "--model", "3", "--start", "10", "--end", "19", "absent.syx", "new.syx"}, {}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"GenerateFromEightBit", {"generate", "--model", "3", "--start", "10", "--end", "19", "eightbit.syx", "new.syx"}, {"eightbit.syx"}, 1, "",
     "timbrale: eightbit.syx: SYSEX FILE INVALID - FOUND 8-BIT DATA!!!\n", {}},
    {"GenerateModel100", {"generate", "--model", "100", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model '100': not a number from 0 to 99\n", {}},
    {"GenerateModelNegative", {"generate", "--model", "-1", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model '-1': not a number", {}},
    {"GenerateModelPlus", {"generate", "--model", "+3", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model '+3': not a number", {}},
    {"GenerateModelJunk", {"generate", "--model", "5x", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model '5x': not a number", {}},
    {"GenerateModelBlank", {"generate", "--model", " 5", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model ' 5': not a number", {}},
    {"GenerateModelEmpty", {"generate", "--model=", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model '': not a number", {}},
    {"GenerateModelHuge", {"generate", "--model", "99999999999999999999", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model '99999999999999999999': not a number", {}},
    {"GenerateStart100", {"generate", "--model", "3", "--start", "100", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --start '100': not a number from 0 to 99\n", {}},
    {"GenerateEnd100", {"generate", "--model", "3", "--end", "100", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --end '100': not a number from 0 to 99\n", {}},
    {"GenerateSeed65536", {"generate", "--model", "3", "--seed", "65536", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --seed '65536': not a number from 0 to 65535\n", {}},
    {"GenerateStartAboveEnd", {"generate", "--model", "3", "--start", "50", "--end", "10", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --start 50 is above --end 10\n", {}},
    {"GenerateStartAboveDefaultEnd", {"generate", "--model", "3", "--end", "10", "--start", "11", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --start 11 is above --end 10\n", {}},
    {"GenerateStrengthAndNudge", {"generate", "--model", "3", "--start", "10", "--end", "19", "--strength", "8", "--nudge", "8", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --nudge and --strength exclude each other\n", {}},
    {"GenerateRetypeNoType", {"generate", "--model", "3", "--start", "10", "--end", "19", "--retype", "33", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --retype '33': not a number from 0 to 32\n", {}},
    // A run that draws nothing says so once and repeats no seed; one that
    // could only write the model again is refused.
    {"GenerateRetypeAtLowSettings", {"generate", "--model", "3", "--start", "10", "--end", "12", "--seed", "4242",
                                     "--settings", "low", "--retype", "25", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 12 from model 3\n"
     "  (--model 3 --start 10 --end 12 --retype 25 --settings low)\n",
     "timbrale: programs 10 to 12 are one program: --retype without --nudge draws nothing, so no seed changes them",
     {"new.syx"}},
    {"GenerateRetypeIntoOneProgram", {"generate", "--model", "3", "--start", "10", "--end", "10", "--seed", "1",
                                      "--retype", "25", "--names", "numbered", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 10 from model 3\n"
     "  (--model 3 --start 10 --end 10 --retype 25 --names numbered)\n", "",
     {"new.syx"}},
    {"GenerateRetypeNudged", {"generate", "--model", "3", "--start", "10", "--end", "12", "--seed", "7", "--retype",
                              "25", "--nudge", "5", "--draw-from", "0-9", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 12 from model 3 with seed 7\n"
     "  (--model 3 --start 10 --end 12 --seed 7 --nudge 5 --retype 25\n"
     "   --draw-from 0-9)\n", "", {"new.syx"}},
    {"GenerateRetypeDrawFromWithoutNudge", {"generate", "--model", "3", "--start", "10", "--end", "12", "--retype",
                                            "25", "--draw-from", "0-9", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --draw-from with --retype needs --nudge: a retype alone draws no genes", {}},
    {"GenerateRetypeDrawFileWithoutNudge", {"generate", "--model", "3", "--start", "10", "--end", "12", "--retype",
                                            "25", "--draw-file", "changed.syx", "bank.syx", "new.syx"},
     {"bank.syx", "changed.syx"}, kUsage, "",
     "timbrale: --draw-file with --retype needs --nudge: a retype alone draws no genes", {}},
    {"GenerateKeepEveryGene", {"generate", "--model", "3", "--start", "10", "--end", "19", "--keep", "effects,tone",
                               "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --keep keeps every gene: no program could differ\n", {}},
    {"GenerateRetypeKeepingTheEffects", {"generate", "--model", "3", "--start", "10", "--end", "19", "--retype", "5",
                                         "--keep", "effect2,effect1", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --retype 5 without --nudge changes only the effects, and --keep keeps both: every program would "
     "equal the model 3", {}},
    {"GenerateRetypeKeepingTheEffectsNudged", {"generate", "--model", "3", "--start", "10", "--end", "19", "--retype",
                                               "5", "--keep", "effects", "--nudge", "20", "--seed", "3", "bank.syx",
                                               "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 19 from model 3 with seed 3\n", "", {"new.syx"}, Out::Starts},
    {"GenerateSettingsWithoutRetype", {"generate", "--model", "3", "--start", "10", "--end", "19", "--settings", "middle",
                                       "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --settings needs --retype\n", {}},
    {"GenerateUnknownSettings", {"generate", "--model", "3", "--start", "10", "--end", "19", "--retype", "9", "--settings",
                                 "quarter", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --settings 'quarter': not 'middle', 'low' or 'high'\n", {}},
    {"GenerateDrawFromNoProgram", {"generate", "--model", "3", "--start", "10", "--end", "19", "--draw-from", "name:zzz", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --draw-from 'name:zzz' names no program to draw from\n", {}},
    {"GenerateDrawFromTheModelByName", {"generate", "--model", "3", "--start", "10", "--end", "19", "--draw-from", "name:Prog 03", "bank.syx",
                                        "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --draw-from 'name:Prog 03' names no program to draw from\n", {}},
    {"GenerateDrawFromBackward", {"generate", "--model", "3", "--start", "10", "--end", "19", "--draw-from", "9-2", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --draw-from '9-2': '9-2' runs backward\n", {}},
    {"GenerateDrawFromEmpty", {"generate", "--model", "3", "--start", "10", "--end", "19", "--draw-from=", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --draw-from '': an empty item\n", {}},
    {"GenerateDrawFileMissing", {"generate", "--model", "3", "--start", "10", "--end", "19", "--draw-file", "absent.syx", "bank.syx", "new.syx"},
     {"bank.syx"}, 1, "", "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"GenerateOptionWithoutValue", {"generate", "bank.syx", "new.syx", "--model"}, {"bank.syx"}, kUsage, "",
     "timbrale: option '--model' needs a value\n", {}},
    {"GenerateAmbiguousOption", {"generate", "--s", "3", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: option '--s' is ambiguous\n", {}},
    {"GenerateAmbiguousOptionWithValue", {"generate", "--s=3", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: option '--s' is ambiguous\n", {}},
    {"GenerateControlByteOption", {"generate", "-\x07", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: unknown option '-?'\n", {}},
    {"GenerateValueForHelp", {"generate", "--help=yes"}, {}, kUsage, "", "timbrale: option '--help' takes no value\n", {}},
    {"GenerateOptionOfCross", {"generate", "--model", "3", "--bias", "30", "bank.syx", "new.syx"}, {"bank.syx"},
     kUsage, "", "timbrale: unknown option '--bias'\n", {}},
    {"GenerateUnknownOption", {"generate", "--model", "3", "--count", "5", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: unknown option '--count'\n", {}},
    {"GenerateOneFile", {"generate", "--model", "3", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: generate needs two files, IN and OUT\n", {}},
    {"GenerateThreeFiles", {"generate", "--model", "3", "bank.syx", "a.syx", "b.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: generate: extra operand 'b.syx'\n", {}},
    // The help broken by code: the usage under the first option, the texts
    // in one column, a long one under itself.
    {"GenerateHelp", {"generate", "-h"}, {}, 0, kGenerateHelp, "", {}},
    // generate, steered: each option given is repeated, in one order
    {"GenerateSteered", {"generate", "--names", "numbered", "--keep", "effects,tone3", "--strength", "8", "--model", "3",
                         "--start", "10", "--end", "12", "--seed", "4242", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 12 from model 3 with seed 4242\n"
     "  (--model 3 --start 10 --end 12 --seed 4242 --strength 8 --keep effects,tone3\n"
     "   --names numbered)\n", "", {"new.syx"}},
    {"GenerateFullStrengthGiven", {"generate", "--model", "3", "--start", "10", "--end", "12", "--seed", "4242",
                                   "--strength", "100", "--names=model", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "generated programs 10 to 12 from model 3 with seed 4242\n"
     "  (--model 3 --start 10 --end 12 --seed 4242 --strength 100 --names model)\n", "", {"new.syx"}},
    {"GenerateStrengthZero", {"generate", "--model", "3", "--strength", "0", "bank.syx", "new.syx"}, {"bank.syx"},
     kUsage, "", "timbrale: --strength '0': not a number from 1 to 100\n", {}},
    {"GenerateStrength101", {"generate", "--model", "3", "--strength", "101", "bank.syx", "new.syx"}, {"bank.syx"},
     kUsage, "", "timbrale: --strength '101': not a number from 1 to 100\n", {}},
    {"GenerateUnknownGene", {"generate", "--model", "3", "--keep", "effects,tone17", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "",
     "timbrale: --keep 'effects,tone17': unknown gene 'tone17' (the genes: effect1, "
     "effect2, tone1 to tone16, effects, tone)\n", {}},
    {"GenerateEmptyGene", {"generate", "--model", "3", "--keep", "tone,", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage,
     "", "timbrale: --keep 'tone,': an empty gene name (the genes: ", {}},
    {"GenerateUnknownNames", {"generate", "--model", "3", "--names", "number", "bank.syx", "new.syx"}, {"bank.syx"},
     kUsage, "", "timbrale: --names 'number': not 'numbered' or 'model'\n", {}},
    {"GenerateIntoStandardOutputFromAMissingFile", {"generate", "--model", "3", "--start", "10", "--end", "19", "absent.syx", "-"}, {}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"GenerateFromEmptyStandardInput", {"generate", "--model", "3", "--start", "10", "--end", "19", "-", "new.syx"}, {}, 1, "",
     "timbrale: standard input: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n", {}},

    // cross
    {"Cross", {"cross", "--model", "3", "--mate", "60", "--start", "10", "--end", "12", "--seed", "4242", "bank.syx",
               "new.syx"}, {"bank.syx"}, 0,
     "crossed programs 10 to 12 from model 3 and mate 60 with seed 4242\n"
     "  (--model 3 --mate 60 --start 10 --end 12 --seed 4242)\n", "", {"new.syx"}},
    {"CrossEveryOption", {"cross", "--model", "3", "--mate", "3", "--mate-file", "changed.syx", "--start", "0",
                          "--end", "2", "--bias", "30", "--strength", "8", "--keep", "tone", "--names", "numbered",
                          "--seed", "7", "bank.syx", "new.syx"}, {"bank.syx", "changed.syx"}, 0,
     "crossed programs 0 to 2 from model 3 and mate 3 with seed 7\n"
     "  (--model 3 --mate 3 --mate-file changed.syx --start 0 --end 2 --seed 7\n"
     "   --bias 30 --strength 8 --keep tone --names numbered)\n", "", {"new.syx"}},
    {"CrossMateFileQuotedInTheSummary", {"cross", "--model", "3", "--mate", "3", "--mate-file", "two banks.syx",
                                         "--start", "0", "--end", "2", "--seed", "7", "bank.syx", "new.syx"},
     {"bank.syx", "two banks.syx"}, 0,
     "crossed programs 0 to 2 from model 3 and mate 3 with seed 7\n"
     "  (--model 3 --mate 3 --mate-file 'two banks.syx' --start 0 --end 2 --seed 7)\n", "", {"new.syx"}},
    {"CrossWithoutSeed", {"cross", "--model", "3", "--mate", "60", "--start", "10", "--end", "12", "bank.syx",
                          "new.syx"}, {"bank.syx"}, 0,
     "crossed programs 10 to 12 from model 3 and mate 60 with seed ", "", {"new.syx"}, Out::Starts},
    {"CrossWithoutMate", {"cross", "--model", "3", "--start", "10", "--end", "12", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: cross needs --mate\n", {}},
    {"CrossStartAboveEnd", {"cross", "--model", "3", "--mate", "4", "--start", "12", "--end", "10", "bank.syx",
                            "new.syx"}, {"bank.syx"}, kUsage, "", "timbrale: --start 12 is above --end 10\n", {}},
    {"CrossModelInRange", {"cross", "--model", "11", "--mate", "4", "--start", "10", "--end", "12", "bank.syx",
                           "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model 11 lies in --start 10 --end 12: the children would replace it\n", {}},
    {"CrossMergeNoProgram", {"cross", "--model", "3", "--mate", "4", "--merge", "100", "--start", "10", "--end",
                             "12", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --merge '100': not a number from 0 to 99\n", {}},
    {"CrossMergeAndBlend", {"cross", "--model", "3", "--mate", "4", "--merge", "5", "--blend", "--start", "10",
                            "--end", "12", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --blend and --merge exclude each other\n", {}},
    // A cross that draws nothing says so once and repeats no seed; one
    // that could only write the model again is refused.
    {"CrossMergeWithAThird", {"cross", "--model", "3", "--mate", "60", "--third", "61", "--merge", "3", "--start", "10",
                              "--end", "12", "--seed", "4242", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "crossed programs 10 to 12 from model 3 and mate 60\n"
     "  (--model 3 --mate 60 --start 10 --end 12 --merge 3 --third 61)\n",
     "timbrale: programs 10 to 12 are one program: --merge without --strength or --nudge draws nothing, so no seed "
     "changes them", {"new.syx"}},
    // The fixture's programs differ in every gene: a merge over a third
    // program joins nothing, and is refused unless it is nudged.
    {"CrossMergeJoiningNothing", {"cross", "--model", "3", "--mate", "60", "--merge", "5", "--start", "10", "--end",
                                  "12", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --merge 5 joins the genes the mate changed from program 5 where the model did not, and there are "
     "none: every child would equal the model 3", {}},
    {"CrossMergeNudged", {"cross", "--model", "3", "--mate", "60", "--merge", "5", "--start", "10", "--end", "12",
                          "--seed", "4242", "--nudge", "10", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "crossed programs 10 to 12 from model 3 and mate 60 with seed 4242\n"
     "  (--model 3 --mate 60 --start 10 --end 12 --seed 4242 --merge 5 --nudge 10)\n", "", {"new.syx"}},
    {"CrossBlendNumbered", {"cross", "--model", "3", "--mate", "60", "--blend", "--start", "10", "--end", "12",
                            "--names", "numbered", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "crossed programs 10 to 12 from model 3 and mate 60\n"
     "  (--model 3 --mate 60 --start 10 --end 12 --blend --names numbered)\n",
     "timbrale: programs 10 to 12 are one program but for their names: --blend without --strength or --nudge draws "
     "nothing", {"new.syx"}},
    {"CrossBias100", {"cross", "--model", "3", "--mate", "60", "--bias", "100", "--start", "10", "--end", "12",
                      "--seed", "5", "bank.syx", "new.syx"}, {"bank.syx"}, 0,
     "crossed programs 10 to 12 from model 3 and mate 60\n"
     "  (--model 3 --mate 60 --start 10 --end 12 --bias 100)\n",
     "timbrale: programs 10 to 12 are one program: --bias 100 without", {"new.syx"}},
    {"CrossBias0", {"cross", "--model", "3", "--mate", "60", "--bias", "0", "--start", "10", "--end", "12",
                    "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --bias 0 takes no gene from the mate: every child would equal the model 3", {}},
    {"CrossMergeOverTheMate", {"cross", "--model", "3", "--mate", "60", "--merge", "60", "--start", "10", "--end",
                               "12", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --merge 60 joins the genes the mate changed from program 60 where the model did not, and there are "
     "none: every child would equal the model 3", {}},
    {"CrossKeepEveryGene", {"cross", "--model", "3", "--mate", "60", "--start", "10", "--end", "12", "--strength",
                            "50", "--keep", "tone,effects", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --keep keeps every gene: no child could differ\n", {}},
    {"CrossDrawFromWithoutStrength", {"cross", "--model", "3", "--mate", "60", "--start", "10", "--end", "12",
                                      "--draw-from", "0-9", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --draw-from needs --strength or --nudge: a cross alone draws no genes\n", {}},
    {"CrossMergeInRange", {"cross", "--model", "3", "--mate", "60", "--merge", "11", "--start", "10", "--end", "12",
                           "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --merge 11 lies in --start 10 --end 12: the children would replace it\n", {}},
    {"CrossThirdIsTheMerge", {"cross", "--model", "3", "--mate", "60", "--merge", "5", "--third", "5", "--start", "10",
                              "--end", "12", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --third 5 is --merge's program: a third parent joins nothing unless it is another program", {}},
    {"CrossThirdIsTheModel", {"cross", "--model", "3", "--mate", "60", "--merge", "5", "--third", "3", "--start", "10",
                              "--end", "12", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --third 3 is the model: a third parent joins nothing unless it is another program", {}},
    {"CrossThirdIsTheMate", {"cross", "--model", "3", "--mate", "60", "--merge", "5", "--third", "60", "--start", "10",
                             "--end", "12", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --third 60 is the mate: a third parent joins nothing unless it is another program", {}},
    // The mate of another file is another program than IN's of its number.
    {"CrossThirdOfTheMatesNumberInAnotherFile", {"cross", "--model", "3", "--mate", "60", "--mate-file", "changed.syx",
                                                 "--merge", "5", "--third", "60", "--start", "10", "--end", "12",
                                                 "--strength", "30", "--seed", "2", "bank.syx", "new.syx"},
     {"bank.syx", "changed.syx"}, 0, "crossed programs 10 to 12 from model 3 and mate 60 with seed 2\n", "",
     {"new.syx"}, Out::Starts},
    {"CrossThirdWithoutMerge", {"cross", "--model", "3", "--mate", "4", "--third", "5", "--start", "10", "--end", "12",
                                "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --third needs --merge\n", {}},
    // The third is IN's, a mate from another file or not.
    {"CrossThirdInRange", {"cross", "--model", "3", "--mate", "11", "--mate-file", "changed.syx", "--merge", "5",
                           "--third", "11", "--start", "10", "--end", "12", "bank.syx", "new.syx"},
     {"bank.syx", "changed.syx"}, kUsage, "",
     "timbrale: --third 11 lies in --start 10 --end 12: the children would replace it\n", {}},
    {"CrossMateInRange", {"cross", "--model", "3", "--mate", "10", "--start", "10", "--end", "12", "bank.syx",
                          "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --mate 10 lies in --start 10 --end 12: the children would replace it\n", {}},
    {"CrossMateFromAnotherFileMayLieInRange", {"cross", "--model", "3", "--mate", "10", "--mate-file", "changed.syx",
                                               "--start", "10", "--end", "12", "--seed", "1", "bank.syx", "new.syx"},
     {"bank.syx", "changed.syx"}, 0, "crossed programs 10 to 12 from model 3 and mate 10 with seed 1\n", "",
     {"new.syx"}, Out::Starts},
    {"CrossAProgramWithItself", {"cross", "--model", "3", "--mate", "3", "--start", "10", "--end", "12", "bank.syx",
                                 "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --model and --mate are both program 3 of IN: a cross needs two programs\n", {}},
    {"CrossBias101", {"cross", "--model", "3", "--mate", "4", "--start", "10", "--end", "12", "--bias", "101",
                      "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --bias '101': not a number from 0 to 100\n", {}},
    {"CrossMate100", {"cross", "--model", "3", "--mate", "100", "--start", "10", "--end", "12", "bank.syx", "new.syx"},
     {"bank.syx"}, kUsage, "", "timbrale: --mate '100': not a number from 0 to 99\n", {}},
    {"CrossMissingMateFile", {"cross", "--model", "3", "--mate", "4", "--mate-file", "absent.syx", "--start", "10",
                              "--end", "12", "bank.syx", "new.syx"}, {"bank.syx"}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"CrossTwoStandardInputs", {"cross", "--model", "3", "--mate", "4", "--mate-file", "-", "--start", "10", "--end",
                                "12", "-", "new.syx"}, {}, kUsage, "",
     "timbrale: only one input can be '-', standard input (a file of that name is ./-)\n", {}},
    {"CrossOverAnExistingFile", {"cross", "--model", "3", "--mate", "4", "--start", "10", "--end", "12", "bank.syx",
                                 "out.syx"}, {"bank.syx", "out.syx"}, 1, "",
     "timbrale: out.syx: File Exists - Select Another Name!!!\n", {}},
    {"CrossHelp", {"cross", "--help"}, {}, 0, kCrossHelp, "", {}},

    // show
    {"ShowOne", {"show", "bank.syx", "3"}, {"bank.syx"}, 0, " 3 name     Prog 03\n 3 effect1  type 21 drawn ", "", {},
     Out::Starts},
    {"ShowTheNameInTheLocale", {"show", "odd.syx", "0"}, {"odd.syx"}, 0, " 0 name     " + kOddNames + "\n", "", {},
     Out::Starts},
    {"ShowARange", {"show", "bank.syx", "98-99", "3"}, {"bank.syx"}, 0, "98 name     Prog 98\n", "", {},
     Out::Starts},
    {"ShowProgram100", {"show", "bank.syx", "3", "100"}, {"bank.syx"}, kUsage, "",
     "timbrale: show: '100' is not a program or a range of programs from 0 to 99\n", {}},
    {"ShowProgramJunk", {"show", "bank.syx", "x\x1b"}, {"bank.syx"}, kUsage, "",
     "timbrale: show: 'x?' is not a program or a range of programs from 0 to 99\n", {}},
    {"ShowARangeBackward", {"show", "bank.syx", "92-90"}, {"bank.syx"}, kUsage, "",
     "timbrale: show: '92-90' runs backward\n", {}},
    {"ShowWithoutProgram", {"show", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: show needs a FILE and the numbers of its programs to show\n", {}},
    {"ShowMissing", {"show", "absent.syx", "3"}, {}, 1, "", "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"ShowHelp", {"show", "--help"}, {}, 0, "Usage: timbrale show FILE N[-M]...\n", "", {}, Out::Starts},

    // diff
    {"DiffSame", {"diff", "bank.syx", "bank.syx"}, {"bank.syx"}, 0, "", "", {}},
    {"DiffChanged", {"diff", "bank.syx", "changed.syx"}, {"bank.syx", "changed.syx"}, 1, kChangedDiff, "", {}},
    {"DiffNamesFromBothSides", {"diff", "changed.syx", "bank.syx"}, {"bank.syx", "changed.syx"}, 1,
     " 5 Prog 05: effect types 1, first effect 2\n"
     " 7 Renamed -> Prog 07: name 7\n"
     " 9 Prog 09: effect types 1, second effect 1, tone 2, other 1\n"
     "99 Prog 99: other 1\n"
     "header: 1 byte differs\n", "", {}},
    {"DiffHeaderOnly", {"diff", "bank.syx", "header8.syx"}, {"bank.syx", "header8.syx"}, 1, "header: 1 byte differs\n",
     "", {}},
    {"DiffBitsThatCarryNothing", {"diff", "bank.syx", "quietbits.syx"}, {"bank.syx", "quietbits.syx"}, 0, "", "", {}},
    {"DiffBadSecondFile", {"diff", "bank.syx", "nosentinel.syx"}, {"bank.syx", "nosentinel.syx"}, 2, "",
     "timbrale: nosentinel.syx: SYSEX FILE INVALID - End-of-data Sentinel Not Found!!!\n", {}},
    {"DiffMissingFirstFile", {"diff", "absent.syx", "bank.syx"}, {"bank.syx"}, 2, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"DiffOneFile", {"diff", "bank.syx"}, {"bank.syx"}, kUsage, "", "timbrale: diff needs two files, A and B\n", {}},
    {"DiffHelp", {"diff", "--help"}, {}, 0, kDiffHelp, "", {}},
    {"DiffValues", {"diff", "--values", "bank.syx", "changed.syx"}, {"bank.syx", "changed.syx"}, 1, kChangedValues,
     "", {}},
    {"DiffValuesSame", {"diff", "bank.syx", "--values", "bank.syx"}, {"bank.syx"}, 0, "", "", {}},
    {"DiffTwoStandardInputs", {"diff", "-", "-"}, {}, kUsage, "",
     "timbrale: only one input can be '-', standard input (a file of that name is ./-)\n", {}},
    {"DiffEmptyStandardInput", {"diff", "bank.syx", "-"}, {"bank.syx"}, 2, "",
     "timbrale: standard input: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n", {}},

    // ports, receive and send, where no port is reached (the transfers: test_midi_commands.cpp)
    {"PortsExtraOperand", {"ports", "hw:1,0,0"}, {}, kUsage, "", "timbrale: ports: extra operand 'hw:1,0,0'\n", {}},
    {"PortsHelp", {"ports", "--help"}, {}, 0, "Usage: timbrale ports\n", "", {}, Out::Starts},
    {"ReceiveOverAnExistingFile", {"receive", "--port", "nodir/midi", "out.syx"}, {"out.syx"}, 1, "",
     "timbrale: out.syx: File Exists - Select Another Name!!!\n", {}},
    {"ReceiveFromNoSuchPort", {"receive", "--port", "nodir/midi", "new.syx"}, {}, 1, "",
     "timbrale: nodir/midi: cannot open the MIDI port: No such file or directory\n", {}},
    {"ReceiveFromAnAlsaPortNotThere", {"receive", "--port", "hw:9,0,0", "new.syx"}, {}, 1, "",
     "timbrale: no MIDI port named hw:9,0,0", {}},
    {"SendToAnAlsaPortNotThere", {"send", "--port", "hw:9,0,0", "bank.syx"}, {"bank.syx"}, 1, "",
     "timbrale: no MIDI port named hw:9,0,0", {}},
    {"ReceiveFromADirectory", {"receive", "--port", "./", "new.syx"}, {}, 1, "",
     "timbrale: ./: not a MIDI port: a directory\n", {}},
    {"ReceiveTimeoutZero", {"receive", "--timeout", "0", "new.syx"}, {}, kUsage, "",
     "timbrale: --timeout '0': not a number from 1 to 86400\n", {}},
    {"ReceiveTimeoutJunk", {"receive", "--timeout", "1m", "new.syx"}, {}, kUsage, "",
     "timbrale: --timeout '1m': not a number", {}},
    {"ReceiveShortOption", {"receive", "-p", "nodir/midi", "new.syx"}, {}, kUsage, "", "timbrale: unknown option '-p'\n", {}},
    {"ReceivePortWithoutValue", {"receive", "new.syx", "--port"}, {}, kUsage, "",
     "timbrale: option '--port' needs a value\n", {}},
    {"ReceiveWithoutFile", {"receive", "--port", "nodir/midi"}, {}, kUsage, "", "timbrale: receive needs a FILE to write\n",
     {}},
    {"ReceiveTwoFiles", {"receive", "a.syx", "b.syx"}, {}, kUsage, "", "timbrale: receive: extra operand 'b.syx'\n", {}},
    {"ReceiveHelp", {"receive", "--help"}, {}, 0, "Usage: timbrale receive [--port P] [--timeout S] [--request BYTES] FILE\n", "", {},
     Out::Starts},
    {"SendMissing", {"send", "--port", "nodir/midi", "absent.syx"}, {}, 1, "",
     "timbrale: absent.syx: File Does Not Exist!!!\n", {}},
    {"SendShort", {"send", "--port", "nodir/midi", "short.syx"}, {"short.syx"}, 1, "",
     "timbrale: short.syx: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n", {}},
    {"SendEightBit", {"send", "--port", "nodir/midi", "eightbit.syx"}, {"eightbit.syx"}, 1, "",
     "timbrale: eightbit.syx: SYSEX FILE INVALID - FOUND 8-BIT DATA!!!\n", {}},
    {"SendNoSentinel", {"send", "--port", "nodir/midi", "nosentinel.syx"}, {"nosentinel.syx"}, 1, "",
     "timbrale: nosentinel.syx: SYSEX FILE INVALID - End-of-data Sentinel Not Found!!!\n", {}},
    {"SendToNoSuchPort", {"send", "--port", "nodir/midi", "bank.syx"}, {"bank.syx"}, 1, "",
     "timbrale: nodir/midi: cannot open the MIDI port: No such file or directory\n", {}},
    {"SendFasterThanACable", {"send", "--pace", "3126", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --pace '3126': not a number from 1 to 3125\n", {}},
    {"SendPaceZero", {"send", "--pace=0", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: --pace '0': not a number from 1 to 3125\n", {}},
    {"SendWithoutFile", {"send"}, {}, kUsage, "", "timbrale: send needs a FILE to send\n", {}},
    {"SendEmptyStandardInput", {"send", "--port", "nodir/midi", "-"}, {}, 1, "",
     "timbrale: standard input: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n", {}},
    {"SendHelp", {"send", "-h"}, {}, 0, "Usage: timbrale send [--port P] [--pace N] FILE\n", "", {}, Out::Starts},
    // Options that exclude each other share one bracket of the usage line.
    {"EvolveHelp", {"evolve", "--help"}, {}, 0,
     "Usage: timbrale evolve --model M | --models SET [--start A] [--end B]\n"
     "                       [--strength W] [--keep GENES] [--draw-from SET]\n"
     "                       [--draw-file FILE] [--seed S] [--port P | --offline]\n"
     "                       [--channel C] [--note K[,K...]] [--velocity V]\n"
     "                       [--length MS] [--pace N] [--names numbered] [--log FILE]\n"
     "                       [--screen] [--resume LOG] IN OUT\n"
     "find a sound by ear: ", "", {}, Out::Starts},

    // the program
    {"Version", {"--version"}, {}, 0, "timbrale " TIMBRALE_VERSION "\n", "", {}},
    {"Help", {"--help"}, {}, 0, "Usage: timbrale\n", "", {}, Out::Starts},
    {"ShortHelp", {"-h"}, {}, 0, "Usage: timbrale\n", "", {}, Out::Starts},
    {"UnknownCommand", {"lsit", "bank.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: unknown command 'lsit' (did you mean 'list'?)\n", {}},
    {"UnknownCommandNearNone", {"fly", "bank.syx"}, {"bank.syx"}, kUsage, "", "timbrale: unknown command 'fly'\n", {}},
    {"MistypedOption", {"generate", "--modl=3", "--start", "90", "bank.syx", "new.syx"}, {"bank.syx"}, kUsage, "",
     "timbrale: unknown option '--modl=3' (did you mean '--model'?)\n", {}},
    {"EmptyCommand", {""}, {}, kUsage, "", "timbrale: unknown command ''\n", {}},
    {"UnknownProgramOption", {"--list"}, {}, kUsage, "", "timbrale: unknown option '--list'\n", {}},
    {"MistypedProgramOption", {"--verison"}, {}, kUsage, "",
     "timbrale: unknown option '--verison' (did you mean '--version'?)\n", {}},
};
// clang-format on

class Invocations : public ::testing::TestWithParam<Invocation> {};

// Runs one row from start to end: put the fixture files into an empty directory, run the command
// there, then check status, both outputs and the directory. The checks are EXPECT, not ASSERT, so
// one failing run still reports everything that went wrong with it.
TEST_P(Invocations, StatusOutputAndFiles) {
  const Invocation& c = GetParam();
  // A directory of its own for each row, so files made by one row can't make another one fail with
  // "File Exists". Many rows write to the same name, new.syx, and depend on this.
  TempDir dir;
  for (const std::string& name : c.files) dir.write(name, fixture_files().at(name));

  const cli_testing::CommandRun run = run_command(dir, c.args, c.locale);
  // Splits kUsage into its two meanings: the status to expect is 2, and the flag tells the check
  // of standard error that this is a usage error. For any other row the number in the table is the
  // exit status itself.
  const bool usage = c.status == kUsage;
  // Standard error goes into the message because a wrong status is mostly explained there: the
  // command names the file or the option it stumbled over.
  EXPECT_EQ(run.status, usage ? 2 : c.status) << "stderr: " << run.err;
  if (c.out_kind == Out::Exact) {
    // Equality also catches output that should not be there. A row that expects a failure has an
    // empty text here, so results printed before the error was noticed would fail the test.
    EXPECT_EQ(run.out, c.out);
  } else {
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
  }
  // Handed the whole run, the start that the row expects and the usage flag. An empty err stands
  // for nothing on standard error, so unexpected warnings of a successful command show up here.
  cli_testing::expect_error_line(run, c.err, usage);

  // The files it started from are untouched; nothing else but what it made is there.
  std::vector<std::string> expected = c.files;
  // Start files and made files together are all that may be in the directory. They are sorted
  // because the comparison below goes entry by entry, while the rows list their files in the order
  // that reads best.
  expected.insert(expected.end(), c.made.begin(), c.made.end());
  std::sort(expected.begin(), expected.end());
  // Comparing the full list finds a file too many as well as one too few: a temporary file left
  // over, an output written in spite of an error, or a "nodir" created on the way to
  // nodir/new.syx.
  EXPECT_EQ(dir.entries(), expected);
  // Byte for byte, so a command that rewrites its input is caught even if the size stays the same.
  // For the rows with an out.syx in the way it proves that the five zeros are still there and the
  // refusal came before any write.
  for (const std::string& name : c.files) EXPECT_EQ(dir.read(name), fixture_files().at(name)) << name;
  // The size alone is checked here, as the rows don't say which bytes a run should produce. It
  // tells a complete dump from an empty or a truncated one.
  for (const std::string& name : c.made)
    EXPECT_EQ(dir.read(name).size(), static_cast<std::size_t>(kDumpBytes)) << name;
}

// Makes one test of each element of kInvocations, so a new row needs no further code. The names
// read Commands/Invocations.StatusOutputAndFiles/ListNames, and a filter on the last part runs a
// single row.
INSTANTIATE_TEST_SUITE_P(Commands, Invocations, ::testing::ValuesIn(kInvocations),
                         [](const ::testing::TestParamInfo<Invocation>& param_info) {
                           // Replaces the running index that GoogleTest would use, so that
                           // inserting a row doesn't rename all the tests after it.
                           return std::string(param_info.param.label);
                         });

// The usage lines at the top of a help, each with the lines it was broken
// into joined again: what follows "timbrale ".
std::vector<std::string> usages_in(const std::string& help) {
  // Collects one entry per usage. A line that begins with the program's name opens an entry, an
  // indented line without it is added to the last entry, and the first line with neither ends the
  // search.
  std::vector<std::string> usages;
  std::size_t start = 0;
  // Goes through the text by its newlines; end is set in the condition and start moves just past
  // it. Text after the last newline is not looked at, which does no harm as the usage lines stand
  // at the top.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = help.substr(start, end - start);
    // Finds where the words begin. In the first line the search starts behind "Usage:", at
    // position 6, so that line is treated like an indented one: in "Usage: timbrale diff
    // [--values] A B" the result is 7. In other lines it starts at 0 and gives the depth of the
    // indentation.
    const std::size_t text = line.find_first_not_of(' ', line.starts_with("Usage:") ? 6 : 0);
    // A position of 0 means a line that isn't indented, such as the summary under the usage, and
    // npos means a blank line; both lie behind the last usage. The line with "Usage:" can't give
    // 0, because its search starts at 6.
    if (text == 0 || text == std::string::npos) break;  // the usage lines are indented
    // The blank after the name is part of the comparison, nine characters in all. The help of the
    // whole program opens with a bare "Usage: timbrale", which lacks that blank and so makes no
    // entry; its usages start with the lines below. compare() takes what is left of a short line,
    // so it can't run past the end.
    if (line.compare(text, 9, "timbrale ") == 0) {
      // Drops the name and its blank: from "Usage: timbrale diff [--values] A B" the text at 7 + 9
      // = 16 onward is kept, "diff [--values] A B".
      usages.push_back(line.substr(text + 9));
    } else if (!usages.empty()) {
      // Puts a broken usage together again with one blank in place of the line break and its
      // indentation, so that it can be compared with a usage that was never broken. The check for
      // an empty list comes first because back() needs an element; it also lets the bare first
      // line pass.
      usages.back() += " " + line.substr(text);
    }
  }
  return usages;
}

// --help reads the table of commands: every command's usage line, as its
// own help shows it, in the table's order, and its summary.
TEST(Help, ShowsEveryCommandOfTheTable) {
  // The table of commands is the source here, and three views of it must agree: the usage in the
  // command's own help, the one that usage_of() gives, and the entry in the whole help. A command
  // added to the table is covered without touching the test.
  TempDir dir;
  const cli_testing::CommandRun run = run_command(dir, {"--help"});
  // Without this output nothing below means anything, so the test stops here instead of reporting
  // every command as absent.
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> expected;
  for (const cli::Command& command : cli::commands()) {
    const std::vector<std::string> own = usages_in(run_command(dir, {command.name, "--help"}).out);
    // Exactly one, and checked with ASSERT, because front() below would be undefined on an empty
    // list. A second entry would mean that some other indented line of the help begins with the
    // program's name before the first unindented one.
    ASSERT_EQ(own.size(), 1u) << command.name;
    EXPECT_EQ(own.front(), cli::usage_of(command));
    expected.push_back(own.front());
    // The summary is searched for in the raw text, so it has to stand there in one piece: a line
    // break inside it would count as not found.
    EXPECT_NE(run.out.find(command.summary), std::string::npos) << command.name;
  }
  // The program's own options form the last usage of the whole help, after all commands. They
  // aren't in the table, so they are added by hand.
  expected.push_back("--help | --version");
  // One comparison of the two lists covers the order, a command left out and a command listed
  // twice; checking each usage with find() would miss the order and the repetition.
  EXPECT_EQ(usages_in(run.out), expected) << run.out;
  // At least one example must follow its heading directly, on a line indented by two blanks and
  // starting with the program's name.
  EXPECT_NE(run.out.find("Example:\n  timbrale "), std::string::npos) << run.out;
}

// `timbrale help` shows what --help shows, `timbrale help CMD` what
// `CMD --help` shows; anything else after help is a usage error.
TEST(Help, TheWordHelpAsTheOption) {
  // One directory serves all runs of this test, since none of them is given a file to read or
  // write.
  TempDir dir;
  // Each pair holds two ways to ask for the same text, the word first and the option second. It
  // starts with the pair for the whole program; the loop below adds one for each command, such as
  // {"help", "list"} with {"list", "--help"}.
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> asked = {{{"help"}, {"--help"}}};
  for (const cli::Command& command : cli::commands())
    asked.push_back({{"help", command.name}, {command.name, "--help"}});
  for (const auto& [words, option] : asked) {
    const cli_testing::CommandRun run = run_command(dir, words);
    // The second run supplies the expected text, so the test needs no copy of any help and stays
    // valid when the wording changes. What the texts say is checked by the other tests of this
    // group.
    const cli_testing::CommandRun expected = run_command(dir, option);
    EXPECT_EQ(run.status, 0) << words.back();
    EXPECT_EQ(run.out, expected.out) << words.back();
    // Help that was asked for is a result and belongs on standard output; a word on standard error
    // would mean it was treated as a mistake.
    EXPECT_EQ(run.err, "") << words.back();
  }
  // Here err is the complete text on standard error, hint included, and not its start as in the
  // table of invocations.
  struct Refused {
    std::vector<std::string> words;
    const char* err;
  };
  // The two ways to go wrong after help: a word that is no command, which gets the same suggestion
  // as it would in first place, and more than one command. Both end with the hint at the program's
  // --help, not at the help of a command.
  const Refused refused[] = {
      {{"help", "lsit"}, "timbrale: unknown command 'lsit' (did you mean 'list'?)\nTry 'timbrale --help'.\n"},
      {{"help", "list", "show"}, "timbrale: help takes one command at most\nTry 'timbrale --help'.\n"},
  };
  for (const Refused& r : refused) {
    const cli_testing::CommandRun run = run_command(dir, r.words);
    EXPECT_EQ(run.status, 2) << r.words.back();
    // A refused request prints no help on standard output, so a script that reads it gets nothing
    // in place of a text it didn't ask for.
    EXPECT_EQ(run.out, "") << r.words.back();
    EXPECT_EQ(run.err, r.err) << r.words.back();
  }
}

// A command's own help says what its operands are and how it chains; the
// whole --help stays the list of every command and says none of that.
TEST(Help, ACommandsOwnHelpExplainsItsOperands) {
  // Each phrase is looked for twice: it must be in the command's own help and must not be in the
  // whole help. The second half keeps the list of commands short when someone adds explanations.
  TempDir dir;
  // The same words are expected from copy, rename and swap, so they are written once. The colon at
  // the end shows that an example is to follow them.
  const std::string chain = "so that several edits chain in one pipe:";
  // A command with the phrases its own help must hold. The phrases have to be specific enough not
  // to turn up in the whole help by chance, or the second check below fails.
  const std::pair<const char*, std::vector<std::string>> said[] = {
      {"copy", {"A SPEC is AT=[FILE:]N[-M]: program N of FILE, or programs N to M", chain}},
      {"rename", {"NAME: at most 10 printable ASCII characters", chain}},
      {"swap", {chain}},
  };
  // Fetched once, before the loop, as it is the same for all commands.
  const std::string whole = run_command(dir, {"--help"}).out;
  for (const auto& [command, words] : said) {
    // The help breaks its lines to fit the terminal, and a long phrase may lie across a break.
    // Searching the text with the breaks undone lets the wording be tested without tying it to
    // where a line happens to end.
    const std::string help = cli_testing::unbroken(run_command(dir, {command, "--help"}).out);
    for (const std::string& w : words) {
      EXPECT_NE(help.find(w), std::string::npos) << command << ": " << w << "\n" << help;
      // The whole help is unbroken as well before the search. In the raw text a phrase split over
      // two lines would not be found, and this check would pass although the words are there.
      EXPECT_EQ(cli_testing::unbroken(whole).find(w), std::string::npos) << w;
    }
  }
}

// evolve's help lists the commands of its prompt, as 'help' lists them
// there, each on one line of its own.
TEST(Help, EvolveListsThePromptsCommands) {
  // Compares two sources of the prompt's commands: the lines printed by evolve's help and the list
  // the session itself gives. Usages and order must match, so a command added to the session has
  // to show up in the help.
  TempDir dir;
  const cli_testing::CommandRun run = run_command(dir, {"evolve", "--help"});
  ASSERT_EQ(run.status, 0);
  // The newline at the front of the pattern ties the heading to the start of a line, so the same
  // words inside a paragraph wouldn't be taken for it.
  const std::size_t prompt = run.out.find("\nAt the prompt, one command a line");
  // ASSERT, because the code below counts on the position. npos + 1 wraps round to 0, and the
  // whole help would then be read as if it were the list of commands.
  ASSERT_NE(prompt, std::string::npos) << run.out;
  std::vector<std::string> usages;
  const std::vector<std::string> lines = cli_testing::lines_of(run.out.substr(prompt + 1));
  // Runs to the last line of the output, so the list of commands must be the end of the help. A
  // paragraph put after it would be read as commands and fail.
  for (std::size_t at = 1; at < lines.size(); ++at) {
    // Exactly two blanks and then a word: a third blank would be the mark of a text carried on
    // from the line above, and each command is to stay on one line. starts_with() is tested first,
    // so that index 2 is looked at only when two characters are there; for a line of just two
    // blanks it reads the string's closing zero.
    EXPECT_TRUE(lines[at].starts_with("  ") && lines[at][2] != ' ') << "not a command's line: " << lines[at];
    // The usage ends at the first pair of blanks after the indentation, and single blanks within
    // it are kept. In a line of the form "  abc  text" the pair is found at 5, so the length is 5
    // - 2 = 3 and "abc" remains. If there is no second pair, the length is huge and substr() takes
    // the rest of the line.
    usages.push_back(lines[at].substr(2, lines[at].find("  ", 2) - 2));
  }
  std::vector<std::string> expected;
  for (const evolve::Session::CommandHelp& command : evolve::Session::commands_help())
    expected.emplace_back(command.usage);
  // The full output goes into the message, since a difference between the lists is easiest to
  // understand next to the lines it was read from.
  EXPECT_EQ(usages, expected) << run.out;
}

// The help, whole and of each command, reads on an 80-column terminal
// without a line wrapped.
TEST(Help, EveryLineFitsEightyColumns) {
  // Measures every line of every help text: that of the whole program and, through the table, that
  // of each command, so a new command's help is measured too.
  TempDir dir;
  std::vector<std::vector<std::string>> asked = {{"--help"}};
  for (const cli::Command& command : cli::commands()) asked.push_back({command.name, "--help"});
  for (const std::vector<std::string>& args : asked) {
    const cli_testing::CommandRun run = run_command(dir, args);
    // Stops at a command whose help failed. Its output might well be empty, and an empty text
    // would pass the measurement below without a single line being looked at.
    ASSERT_EQ(run.status, 0) << args.front();
    std::size_t start = 0;
    // The distance from the start of a line to its newline is its length without the newline. It
    // must be below 80, so 79 is the longest allowed, which leaves the last column free on
    // terminals that wrap as soon as it is filled. Bytes are counted, which equals columns as long
    // as the help is plain ASCII.
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LT(end - start, 80u) << args.front() << ": " << run.out.substr(start, end - start);
  }
}

// Results that cannot be written are a fault (1), not a silent success nor
// a usage error; diff keeps 2 for it, as diff(1) does, 1 meaning "different".
TEST(Output, ResultsThatCannotBeWrittenAreAFault) {
  // One command whose standard output can't take what is written. The fields are the words, the
  // place standard output goes to, the exit status and the start of standard error.
  struct Case {
    std::vector<std::string> args;
    const char* out;  // where standard output goes
    int status;
    const char* err;
  };
  // Used by two cases below. The "-" as OUT sends the dump itself to standard output, so the
  // failure hits the result of the run and not merely the lines that report it; the message says
  // "cannot write the dump" accordingly.
  const std::vector<std::string> generate = {"generate", "--model", "3", "--start", "10", "--end", "19", "--seed", "1", "bank.syx", "-"};
  // Two kinds of failure: /dev/full, a Linux device, accepts being opened and refuses every write
  // with "No space left", while kNoOutput leads to "Bad file", the error for a descriptor that
  // isn't open. The first may show up no sooner than when buffered output is flushed, so a command
  // has to check after its last write as well. The diff case expects 2, because its 1 would claim
  // a successful comparison that found differences.
  const Case cases[] = {
      {{"list", "bank.syx"}, "/dev/full", 1, "timbrale: standard output: cannot be written (No space left"},
      {{"list", "bank.syx"}, cli_testing::kNoOutput, 1, "timbrale: standard output: cannot be written (Bad file"},
      {{"show", "bank.syx", "3"}, "/dev/full", 1, "timbrale: standard output: cannot be written"},
      {{"cross", "--model", "3", "--mate", "4", "--start", "10", "--end", "12", "--seed", "1", "bank.syx", "new.syx"}, "/dev/full", 1,
       "timbrale: standard output: cannot be written"},
      {generate, "/dev/full", 1, "timbrale: standard output: cannot write the dump: No space left"},
      {generate, cli_testing::kNoOutput, 1, "timbrale: standard output: cannot write the dump: Bad file"},
      {{"diff", "--values", "bank.syx", "other.syx"}, "/dev/full", 2, "timbrale: standard output: cannot be written"},
  };
  for (const Case& c : cases) {
    // Made afresh inside the loop: the cross case names an output file, and no case should find
    // what an earlier one left behind.
    TempDir dir;
    dir.write("bank.syx", cli_testing::named_image());
    Image other = cli_testing::named_image();
    // diff must have something to print, or it would write nothing and never meet the full device.
    // Turning over the lowest bit of one byte makes the files differ while bit 7 stays clear, so
    // other.syx isn't refused as 8-bit data before the comparison begins.
    other[200] ^= 0x01;
    dir.write("other.syx", other);
    // The fourth argument replaces the usual capture of standard output, so run.out is of no use
    // here and the checks look at the status and standard error.
    const cli_testing::CommandRun run = run_command(dir, c.args, "C.UTF-8", c.out);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.out << "\n" << run.err;
    // The start is compared, not the whole: the cases stop within the system's own error text,
    // such as "No space left", and so don't depend on how it goes on.
    EXPECT_TRUE(run.err.starts_with(c.err)) << c.args[0] << " " << c.out << ": " << run.err;
  }
}

}  // namespace
