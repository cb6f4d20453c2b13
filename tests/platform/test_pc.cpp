// The emulated PC: the ANSI console driver, the BIOS services, the keyboard.
#include <gtest/gtest.h>

#include <functional>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "tests/support/support.h"

namespace {

using platform::HeadlessPc;
using testing_support::screen_rows_are;

TEST(ConsoleDriver, SgrCodesGiveThePcAttribute) {
  struct Case {
    const char* sequence;
    std::uint8_t attribute;
  };
  // The attribute holds the foreground in bits 0 to 2, bright in bit 3, the background in bits 4
  // to 6 and blinking in bit 7. SGR numbers red 1 and blue 4, the PC the other way round. So
  // 33;41;5 is foreground 6, background 4 and blink: 0x06 + 0x40 + 0x80 = 0xC6. Codes apply from
  // left to right, which is why a 0 at the end undoes those before it.
  const Case cases[] = {
      {"\x1b[37;40;0m", 0x07},               // a final 0 resets everything
      {"\x1b[13;44;0m\x1b[13;44;1m", 0x1F},  // the load screen's bright white on blue
      {"\x1b[33;40;1m", 0x0E},               // highlight: yellow (PC brown made bright) on black
      {"\x1b[33;41;5m", 0xC6},               // warnings: brown on red, blinking
      {"\x1b[31;44;0m\x1b[31;44m", 0x14},    // red is PC colour 4, blue is 1
      {"\x1b[36;42m", 0x23},                 // cyan 3 on green 2
      {"\x1b[35;46;1m", 0x3D},
      {"\x1b[99;7;4m", 0x07},  // unknown codes change nothing
  };
  for (const Case& c : cases) {
    // The attribute lasts from one write to the next, so each case needs its own PC.
    HeadlessPc pc;
    pc->write_stdout(c.sequence);
    EXPECT_EQ(pc->console_attribute(), c.attribute) << testing::PrintToString(c.sequence);
  }
}

TEST(ConsoleDriver, TextLandsAtTheCursorInTheCurrentAttribute) {
  HeadlessPc pc;
  // The BIOS call takes row before column and counts from 0, while cell takes column before row
  // and counts from 1. Row 4, column 9 here is therefore cell(10, 5) below.
  pc->int10_set_cursor_position(0, 4, 9);
  pc->write_stdout("\x1b[37;44;1mHi");
  EXPECT_EQ(pc->cell(10, 5).ch, 'H');
  EXPECT_EQ(pc->cell(11, 5).ch, 'i');
  EXPECT_EQ(pc->cell(10, 5).attr, 0x1F);
  EXPECT_EQ(pc->cursor_column(), 12);
  EXPECT_EQ(pc->cursor_row(), 5);
}

TEST(ConsoleDriver, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
  HeadlessPc pc;
  pc->int10_set_cursor_position(0, 10, 10);
  // The 'x' gives the clear something to erase. The blanks must take 0x1F, the attribute in force
  // at the clear, and not the 0x07 that the earlier reset left.
  pc->write_stdout("x\x1b[37;44;0m\x1b[37;44;1m\x1b[2J");
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(pc->cell(column, row).ch, ' ');
      ASSERT_EQ(pc->cell(column, row).attr, 0x1F);
    }
  EXPECT_EQ(pc->cursor_column(), 1);
  EXPECT_EQ(pc->cursor_row(), 1);
}

TEST(ConsoleDriver, ControlCharacters) {
  HeadlessPc pc;
  pc->write_stdout("\n\n\n   TIMBRALE");
  EXPECT_TRUE(screen_rows_are(*pc, 1, {"", "", "", "   TIMBRALE"}));

  // The title starts at column 4, so its last letters L and E are in columns 10 and 11. C
  // overwrites the B, the bell takes no column, the tab blanks columns 3 to 8 and D replaces the A
  // in column 9.
  pc->write_stdout("\rAB\bC\a\tD");
  // CR to column 1, BS steps back without erasing, TAB blanks up to column 9.
  EXPECT_EQ(platform::screen_text(*pc, 1, 4, 11), "AC      DLE");
  EXPECT_EQ(pc->bells(), 1);
}

TEST(ConsoleDriver, WrapsAtColumn80AndScrollsAtRow25) {
  HeadlessPc pc;
  pc->write_stdout("top");
  // This is row 25, column 79, which leaves room for two characters before the wrap.
  pc->int10_set_cursor_position(0, 24, 78);
  pc->write_stdout("xyz");
  // "xy" ended row 25, "z" went to a new row 25 after the screen moved up.
  EXPECT_EQ(platform::screen_text(*pc, 79, 24, 2), "xy");
  EXPECT_EQ(platform::screen_text(*pc, 1, 25, 2), "z ");
  EXPECT_NE(platform::screen_text(*pc, 1, 1, 3), "top");
}

TEST(ConsoleDriver, BellsAndOutputAreKeptAsBytes) {
  HeadlessPc pc;
  // A character sent through DOS and a string written to stdout go into the same record in order,
  // and escape sequences stay in it although the console also acts on them.
  pc->dos_display_output(7);
  pc->write_stdout("a\x1b[1mb");
  EXPECT_EQ(pc->stdout_bytes(), std::string("\a") + "a\x1b[1mb");
  EXPECT_EQ(pc->bells(), 1);
}

// A long session keeps a bounded tail of its output; a reader that takes it
// gets all since it last took it and starts afresh.
TEST(ConsoleDriver, KeepsABoundedTailOfTheOutputForReaders) {
  HeadlessPc pc;
  std::string written;
  for (int i = 0; written.size() < 5 * platform::kStdoutKept; ++i) {
    const std::string piece = "line " + std::to_string(i) + "\n";
    pc->write_stdout(piece);
    written += piece;
    // The buffer may grow to twice the kept size before it is cut, so this bound and the lower one
    // after the loop differ.
    ASSERT_LE(pc->stdout_bytes().size(), 2 * platform::kStdoutKept) << "after " << written.size() << " bytes";
  }
  const std::string& kept = pc->stdout_bytes();
  ASSERT_GE(kept.size(), platform::kStdoutKept);
  // What remains must be the exact end of all that was written, with no gap or repeat where the
  // buffer was cut.
  EXPECT_EQ(kept, written.substr(written.size() - kept.size()));

  // A single write larger than the limit is cut to exactly the kept size. The last three bytes are
  // "end", so three fewer x's remain.
  pc->write_stdout(std::string(platform::kStdoutKept + 10, 'x') + "end");
  EXPECT_EQ(pc->stdout_bytes(), std::string(platform::kStdoutKept - 3, 'x') + "end");

  // Taking the output also empties it, so the next take returns just what was written in between.
  EXPECT_EQ(pc->take_stdout().size(), platform::kStdoutKept);
  EXPECT_EQ(pc->stdout_bytes(), "");
  pc->write_stdout("\x1b[2J");
  EXPECT_EQ(pc->take_stdout(), "\x1b[2J");
}

TEST(Bios, WriteCharAttrDoesNotMoveTheCursorAndReadsBack) {
  HeadlessPc pc;
  pc->int10_set_cursor_position(0, 2, 3);
  // The last argument repeats the character: three cells from column 4 are filled, and the cursor
  // stays at column 4, so the read below finds the first Q.
  pc->int10_write_char_attr(0, 'Q', 0x4E, 3);
  EXPECT_EQ(platform::screen_text(*pc, 4, 3, 4), "QQQ ");
  EXPECT_EQ(pc->cursor_column(), 4);
  const platform::Cell back = pc->int10_read_char_attr(0);
  EXPECT_EQ(back.ch, 'Q');
  EXPECT_EQ(back.attr, 0x4E);
}

TEST(Bios, CursorShapeDecidesVisibility) {
  struct Case {
    std::uint8_t start, end;
    bool visible;
  };
  // In each hidden case the start line lies past the end line, as with 0x20 and 7, while equal
  // lines still show a cursor. The shape must read back unchanged even when it hides the cursor.
  const Case cases[] = {{6, 7, true}, {0, 0, true}, {0x14, 0, false}, {0x20, 0x07, false}, {7, 6, false}};
  for (const Case& c : cases) {
    HeadlessPc pc;
    pc->int10_set_cursor_shape(c.start, c.end);
    EXPECT_EQ(pc->cursor_visible(), c.visible) << int(c.start) << "," << int(c.end);
    const platform::CursorInfo info = pc->int10_read_cursor(0);
    EXPECT_EQ(info.start_line, c.start);
    EXPECT_EQ(info.end_line, c.end);
  }
}

TEST(VideoMemory, StoresLandInThePcLayoutAndOutsideStoresAreDropped) {
  HeadlessPc pc;
  // A row is 80 cells of two bytes, 160 in all, so row 5, column 10 is at 640 + 18 = 658. The low
  // byte 0x41 is the character 'A' and the high byte 0x1F its attribute.
  pc->store_word(platform::kTextSegment, (4 * 160) + (9 * 2), 0x1F41);
  EXPECT_EQ(pc->cell(10, 5).ch, 'A');
  EXPECT_EQ(pc->cell(10, 5).attr, 0x1F);
  const auto before = pc->video();
  // Offset 4000 is 25 rows of 160 bytes, the first one past the screen, and the next store goes to
  // a different segment.
  pc->store_word(platform::kTextSegment, 4000, 0x1F41);
  pc->store_word(0xB000, 0, 0x1F41);
  EXPECT_EQ(pc->video(), before);
}

TEST(Keyboard, DosReadDeliversExtendedKeysAsZeroThenTheCode) {
  HeadlessPc pc("a{F1}{Enter}");
  EXPECT_EQ(pc->dos_direct_input(), 'a');
  EXPECT_EQ(pc->dos_direct_input(), 0);
  EXPECT_EQ(pc->dos_direct_input(), platform::scan::F1);
  EXPECT_EQ(pc->dos_direct_input(), 13);
  // The script's three keys took four reads, as F1 needs two. A read past the end throws instead
  // of waiting for a key that cannot come.
  EXPECT_THROW(pc->dos_direct_input(), platform::KeysExhausted);
}

TEST(Keyboard, BiosReadDeliversCharacterAndScanTogether) {
  HeadlessPc pc("7{Del}");
  EXPECT_EQ(pc->int16_read_key(), platform::ordinary('7'));
  EXPECT_EQ(pc->int16_read_key(), platform::extended(platform::scan::Delete));
}

TEST(Keyboard, BufferedReadEchoesTheLineAndReturnsItsFirstCharacter) {
  HeadlessPc pc("xy{BS}z{F1}{Enter}");
  // One call reads up to Enter: the backspace takes back the y, z takes its place and F1 adds
  // nothing. Enter then moves the cursor to row 2.
  EXPECT_EQ(pc->read_stdin_char(), 'x');
  EXPECT_EQ(platform::screen_text(*pc, 1, 1, 3), "xz ");
  EXPECT_EQ(pc->cursor_row(), 2);

  HeadlessPc empty("{Enter}");
  EXPECT_EQ(empty->read_stdin_char(), '\n');
}

// Told to end on Ctrl+C, every key read throws for it, the buffered line
// read in the middle of a line too; until then it is the key code 3.
TEST(Keyboard, CtrlCEndsEveryKeyReadOnlyWhenToldTo) {
  const std::function<void(platform::Pc&)> reads[] = {
      [](platform::Pc& pc) { pc.dos_direct_input(); },
      [](platform::Pc& pc) { pc.int16_read_key(); },
      [](platform::Pc& pc) { pc.read_stdin_char(); },
  };
  for (const auto& read : reads) {
    HeadlessPc pc("ab{Ctrl+C}");
    pc->set_end_on_ctrl_c(true);
    // The first two functions take one key per call, so 'a' and 'b' must be read before Ctrl+C is
    // next. The line read meets all three keys in its first call. Comparing addresses works
    // because read is a reference into the array.
    if (&read != &reads[2]) {
      read(*pc);
      read(*pc);
    }
    EXPECT_THROW(read(*pc), platform::EndRequested);
  }
  HeadlessPc pc("{Ctrl+C}{Ctrl+C}{Ctrl+C}");
  EXPECT_EQ(pc->dos_direct_input(), platform::kCtrlC);
  EXPECT_EQ(pc->int16_read_key(), platform::ordinary(platform::kCtrlC));
  // Turning the setting on and off again must leave no trace: the third Ctrl+C is still delivered
  // as a key.
  pc->set_end_on_ctrl_c(true);
  pc->set_end_on_ctrl_c(false);
  EXPECT_EQ(pc->dos_direct_input(), platform::kCtrlC);
}

TEST(KeyScript, NamesAndCodes) {
  using platform::extended;
  using platform::ordinary;
  // A number after # gives an ordinary character and "ext" an extended code. The doubled brace
  // stands for one literal '{', so "{{{ext 99}" is that brace followed by extended key 99.
  const std::vector<platform::Key> expected = {ordinary('a'), ordinary(13),  extended(59), extended(68),
                                               ordinary(3),   ordinary(127), extended(15), extended(115),
                                               ordinary('{'), extended(99)};
  EXPECT_EQ(platform::parse_keys("a{Enter}{F1}{F10}{Ctrl+C}{#127}{ShiftTab}{CtrlLeft}{{{ext 99}"), expected);
  EXPECT_THROW(platform::parse_keys("{Nope}"), std::invalid_argument);
  EXPECT_THROW(platform::parse_keys("{Enter"), std::invalid_argument);
}

TEST(CodePage437, FrameGlyphsAndRoundTrip) {
  EXPECT_EQ(platform::cp437_to_utf8(0xC9), "╔");
  EXPECT_EQ(platform::cp437_to_utf8(0xB3), "│");
  EXPECT_EQ(platform::cp437_to_utf8('A'), "A");
  EXPECT_EQ(platform::cp437_to_utf8(0), " ");
  // Coming back to the same code shows that no two codes from 32 to 255 share a Unicode character.
  // The counter is an int because an 8-bit one would wrap at 255 and never end the loop.
  for (int code = 32; code < 256; ++code) {
    const auto back = platform::unicode_to_cp437(platform::cp437_to_unicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_FALSE(platform::unicode_to_cp437(U'€').has_value());
}

}  // namespace
