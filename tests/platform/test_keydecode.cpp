// Key decoding: the bytes a terminal sends, turned into the PC's keys.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace platform {
// Shows keys in failure messages as "'a'", "13" or "ext 72".
void PrintTo(const Key& key, std::ostream* out) {
  // An extended key has ch 0 and carries its identity in scan, so this test comes first. DEL, 127,
  // lies outside the printable range and shows as a number, just as 13 does.
  if (key.ch == 0) {
    *out << "ext " << int(key.scan);
  } else if (key.ch >= 32 && key.ch < 127) {
    *out << "'" << char(key.ch) << "'";
  } else {
    *out << int(key.ch);
  }
}
}  // namespace platform

namespace {

using platform::extended;
using platform::Key;
using platform::KeyDecoder;
using platform::ordinary;
namespace scan = platform::scan;
using Keys = std::vector<Key>;
constexpr Key untypable = ordinary(platform::kUntypable);

// Everything the bytes give once the terminal has gone quiet.
Keys decode_all(KeyDecoder& decoder, std::string_view bytes) {
  // The keys from feed go in front, because timed_out can add just what was still held. For "x"
  // and a trailing ESC, 'x' comes first and 27 after it.
  Keys keys = decoder.feed(bytes);
  const Keys rest = decoder.timed_out();
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

// A fresh decoder for each call keeps held bytes and added sequences of one table row out of the
// next. Tests that set up a decoder first use the other overload.
Keys decode_all(std::string_view bytes) {
  KeyDecoder decoder;
  return decode_all(decoder, bytes);
}

// The same bytes arriving one at a time.
Keys decode_byte_by_byte(std::string_view bytes) {
  // One decoder has to live through the whole loop, since it carries the unfinished sequence from
  // one feed to the next. The timeout comes after the last byte: inside the loop it would turn the
  // ESC of an arrow key into Esc, followed by '[' and 'A'.
  KeyDecoder decoder;
  Keys keys;
  for (const char byte : bytes) {
    // The explicit length of 1 is needed because a single char has no terminator, and it lets a
    // zero byte through like any other.
    const Keys got = decoder.feed(std::string_view(&byte, 1));
    keys.insert(keys.end(), got.begin(), got.end());
  }
  const Keys rest = decoder.timed_out();
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

// Valid for n from 1 to 10, where the scan codes run without a gap: with F1 at 59, f(10) is 59 +
// 10 - 1 = 68.
Key f(int n) {
  return extended(static_cast<std::uint8_t>(scan::F1 + n - 1));
}

// The bytes are a std::string so that a row can contain a zero byte. Such a row must give its
// length, as Ctrl+Space does with 3, or the string would end at the zero.
struct Case {
  const char* what;
  std::string bytes;
  Keys keys;
};

// The table is built at the first call and then shared by both tests that walk it, so the two ways
// of feeding are held to the same expected keys.
const std::vector<Case>& cases() {
  // A hex escape takes in every hex digit after it, so a row where a letter from a to f or a digit
  // follows one must split its literal, as the malformed UTF-8 row does. In that row the five
  // untypable keys between 'a' and 'z' are two for C0 A9, one each for the overlong form and the
  // surrogate, and one for the C3 that 'z' cuts off.
  static const std::vector<Case> table = {
      {"printable ASCII",
       "aZ~ 0",
       {ordinary('a'), ordinary('Z'), ordinary('~'), ordinary(' '), ordinary('0')}},
      {"Enter as CR and as LF", "\r\n", {ordinary(13), ordinary(13)}},
      {"Backspace as DEL and as BS", std::string("\x7f\x08"), {ordinary(8), ordinary(8)}},
      {"Tab", "\t", {ordinary(9)}},
      {"Ctrl+letters, Ctrl+C and Ctrl+S among them",
       "\x01\x03\x13\x11\x1a",
       {ordinary(1), ordinary(3), ordinary(19), ordinary(17), ordinary(26)}},
      {"Ctrl+backslash", "\x1c", {ordinary(28)}},
      {"Ctrl+Space gives nothing", std::string("a\0b", 3), {ordinary('a'), ordinary('b')}},
      {"arrows, normal cursor mode",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {extended(scan::Up), extended(scan::Down), extended(scan::Right), extended(scan::Left)}},
      {"arrows, application cursor mode",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {extended(scan::Up), extended(scan::Down), extended(scan::Right), extended(scan::Left)}},
      {"Ctrl+arrows, xterm", "\x1b[1;5D\x1b[1;5C", {extended(scan::CtrlLeft), extended(scan::CtrlRight)}},
      {"Ctrl+arrows, older forms",
       "\x1bO5D\x1bO5C\x1b[5D\x1b[5C\x1bOd\x1bOc",
       {extended(scan::CtrlLeft), extended(scan::CtrlRight), extended(scan::CtrlLeft),
        extended(scan::CtrlRight), extended(scan::CtrlLeft), extended(scan::CtrlRight)}},
      {"Shift+Tab", "\x1b[Z", {extended(scan::ShiftTab)}},
      {"editing keys",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {extended(scan::Insert), extended(scan::Delete), extended(scan::PgUp), extended(scan::PgDn)}},
      {"Home and End, every form",
       "\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[H\x1b[F\x1bOH\x1bOF",
       {extended(scan::Home), extended(scan::End), extended(scan::Home), extended(scan::End),
        extended(scan::Home), extended(scan::End), extended(scan::Home), extended(scan::End)}},
      {"F1 to F4, application form", "\x1bOP\x1bOQ\x1bOR\x1bOS", {f(1), f(2), f(3), f(4)}},
      {"F1 to F10, numbered form",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10)}},
      {"F1 to F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {f(1), f(2), f(3), f(4), f(5)}},
      {"keypad Enter", "\x1bOM", {ordinary(13)}},
      {"UTF-8 characters to code page 437",
       "\xc3\xa9\xc3\x87\xc3\xbc\xc2\xa3\xc3\x9f\xc2\xbd",
       {ordinary(0x82), ordinary(0x80), ordinary(0x81), ordinary(0x9C), ordinary(0xE1), ordinary(0xAB)}},
      {"each character code page 437 lacks is the untypable key: euro, emoji, a C1 control",
       "a\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x85z",
       {ordinary('a'), untypable, untypable, untypable, ordinary('z')}},
      {"Japanese in a file name",
       "\xe6\x97\xa5\xe6\x9c\xac.s",
       {untypable, untypable, ordinary('.'), ordinary('s')}},
      {"malformed UTF-8 is the untypable key, once for each piece that is no character",
       "\x80"          // a continuation byte alone
       "a\xc0\xa9"     // a byte that starts nothing, then a continuation byte
       "\xe0\x83\xa9"  // an overlong form
       "\xed\xa0\x80"  // a surrogate
       "\xc3z\xff",    // a character cut off by a letter; a byte that starts nothing
       {untypable, ordinary('a'), untypable, untypable, untypable, untypable, untypable, ordinary('z'),
        untypable}},
      {"unknown sequences are dropped whole",
       "a\x1b[1;2P\x1b[24~\x1b[1;5A\x1b[200~\x1b[?1;2c\x1bOq\x1b[99zb",
       {ordinary('a'), ordinary('b')}},
      {"Alt+letter is dropped whole", "\x1bxy", {ordinary('y')}},
      {"keys between sequences",
       "ab\x1b[Acd",
       {ordinary('a'), ordinary('b'), extended(scan::Up), ordinary('c'), ordinary('d')}},
      {"ESC before a control key is Esc", "\x1b\r", {ordinary(27), ordinary(13)}},
      {"ESC before another sequence is Esc", "\x1b\x1b[A", {ordinary(27), extended(scan::Up)}},
      {"ESC before a UTF-8 character is Esc", "\x1b\xc3\xa9", {ordinary(27), ordinary(0x82)}},
      {"a sequence cut off by a control key is dropped", "\x1b[1\r", {ordinary(13)}},
      {"a lone ESC at the end", "x\x1b", {ordinary('x'), ordinary(27)}},
  };
  return table;
}

TEST(KeyDecoder, BytesToKeys) {
  for (const Case& c : cases()) EXPECT_EQ(decode_all(c.bytes), c.keys) << c.what;
}

// This splits each escape sequence and each UTF-8 character at every byte, so it fails if the
// decoder needs a whole sequence within one call to feed.
TEST(KeyDecoder, BytesArrivingOneAtATimeGiveTheSameKeys) {
  for (const Case& c : cases()) EXPECT_EQ(decode_byte_by_byte(c.bytes), c.keys) << c.what;
}

// An ESC may be a key or the start of a sequence, so feed gives nothing yet and waiting() tells
// the caller that a timeout is due.
TEST(KeyDecoder, LoneEscIsEscOnlyAfterTheTimeout) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\x1b"), Keys{});
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.timed_out(), Keys{ordinary(27)});
  EXPECT_FALSE(decoder.waiting());
  // Once the timeout has passed, what follows is ordinary typing.
  EXPECT_EQ(decoder.feed("[A"), (Keys{ordinary('['), ordinary('A')}));
}

TEST(KeyDecoder, EscTwiceIsTwoEscKeys) {
  KeyDecoder decoder;
  // The second ESC settles that the first was a key, but is itself held in turn. That is why one
  // key comes from feed and the other from the timeout.
  EXPECT_EQ(decoder.feed("\x1b\x1b"), Keys{ordinary(27)});
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.timed_out(), Keys{ordinary(27)});
}

// Two held bytes such as E2 82 are one unfinished character and give one key, not two. A lone ESC
// is left out here, since at the timeout it is a key of its own.
TEST(KeyDecoder, UnfinishedInputAtTheTimeout) {
  // An unfinished sequence is dropped; an unfinished character was typed,
  // and is the untypable key.
  const struct {
    std::string bytes;
    Keys at_timeout;
  } cases[] = {{"\x1b[1;5", {}},          {"\x1bO", {}},        {"\x1b[", {}}, {"\x1b[[", {}},
               {"\xe2\x82", {untypable}}, {"\xf0", {untypable}}};
  for (const auto& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.feed(c.bytes), Keys{});
    EXPECT_TRUE(decoder.waiting()) << c.bytes;
    EXPECT_EQ(decoder.timed_out(), c.at_timeout) << c.bytes;
    EXPECT_FALSE(decoder.waiting()) << c.bytes;
    // The timeout must also clear what was held. If ESC O were still pending, this 'a' would be
    // taken as the end of a sequence and lost.
    EXPECT_EQ(decoder.feed("a"), Keys{ordinary('a')}) << c.bytes;
  }
}

// A complete sequence or character comes out of feed itself, so the caller has no timeout to wait
// for after it.
TEST(KeyDecoder, NothingIsHeldAfterACompleteKey) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\x1b[A"), Keys{extended(scan::Up)});
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(decoder.feed("\xc3\xa9"), Keys{ordinary(0x82)});
  EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoder, AnOverlongSequenceIsSkippedToItsEnd) {
  const std::string parameters(100, '1');
  EXPECT_EQ(decode_all("a\x1b[" + parameters + "~b"), (Keys{ordinary('a'), ordinary('b')}));
  // Here 201 parameter characters stand before the final H. If skipping stopped early, the rest
  // would turn up as typed digits, and a decoder that forgot the parameters would report Home.
  EXPECT_EQ(decode_byte_by_byte("a\x1b[" + parameters + ";" + parameters + "Hb"),
            (Keys{ordinary('a'), ordinary('b')}));
  // Cut off by a control key: the key still counts.
  EXPECT_EQ(decode_all("\x1b[" + parameters + "\r"), Keys{ordinary(13)});
}

TEST(KeyDecoder, SequencesFromTheTerminalDescription) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.add_sequence("\x1b[25~", f(10)));  // not built in
  // An added sequence wins over the built-in one with the same bytes and leaves its neighbours
  // alone: below, ESC [11~ gives F2 as added, and ESC [12~ still gives the built-in F2.
  EXPECT_TRUE(decoder.add_sequence("\x1b[11~", f(2)));   // replaces a built-in meaning
  // The literal is split because 'A' is a hex digit and would join the escape. Without this entry
  // ESC and a letter would be dropped as Alt+letter.
  EXPECT_TRUE(
      decoder.add_sequence("\x1b"
                           "A",
                           extended(scan::Up)));  // ESC and a letter
  EXPECT_EQ(decode_all(decoder,
                       "\x1b[25~\x1b[11~\x1b"
                       "A\x1b[12~"),
            (Keys{f(10), f(2), extended(scan::Up), f(2)}));
}

TEST(KeyDecoder, DescriptionSequencesThatCannotBeRecognisedAreRefused) {
  KeyDecoder decoder;
  // The refused strings do not start with ESC, are ESC alone, stop before a final byte, run on
  // after one (ESC O A is already complete before the B), have a control key after ESC, or are
  // empty.
  for (const std::string bytes : {"\x08", "\x7f", "x", "\x1b", "\x1b[1;", "\x1bOAB", "\x1b[A~", "\x1b\r", ""})
    EXPECT_FALSE(decoder.add_sequence(bytes, extended(scan::Left))) << testing::PrintToString(bytes);
  // The plain keys keep their meaning.
  EXPECT_EQ(decode_all(decoder, "\x08\x7fx\x1b[A"),
            (Keys{ordinary(8), ordinary(8), ordinary('x'), extended(scan::Up)}));
}

TEST(KeyDecoder, SingleByteCharacterSet) {
  KeyDecoder::HighHalf latin1{};
  // The table is indexed by the byte minus 0x80, and ISO 8859-1 bytes equal their Unicode values.
  // Byte E9 finds entry 0x69, which holds 0x80 + 0x69 = 0xE9, the é that code page 437 has at
  // 0x82.
  for (char32_t i = 0; i < 128; ++i) latin1[i] = 0x80 + i;
  latin1[0xE0 - 0x80] = 0;  // a byte that is no character
  KeyDecoder decoder;
  decoder.use_single_byte_charset(latin1);
  // é, Ç and £ in ISO 8859-1, and a byte that is no character there. The
  // UTF-8 form of é is two such characters here, Ã and ©, which code page
  // 437 lacks.
  EXPECT_EQ(decode_all(decoder,
                       "\xe9\xc7\xa3\xe0"
                       "a"),
            (Keys{ordinary(0x82), ordinary(0x80), ordinary(0x9C), untypable, ordinary('a')}));
  EXPECT_EQ(decode_all(decoder, "\xc3\xa9"), (Keys{untypable, untypable}));
  // The character set covers bytes from 0x80 up, so escape sequences and control keys decode as
  // before.
  EXPECT_EQ(decode_all(decoder, "\x1b[A\r"), (Keys{extended(scan::Up), ordinary(13)}));
}

}  // namespace
