#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Keys as words: "F1", "ESC", printable characters as themselves, other codes as "#n".
std::string Describe(KeyDecoder& decoder) {
  std::string out;
  while (auto key = decoder.Next()) {
    if (!out.empty()) out += ' ';
    if (key->kind == Key::Kind::kFunction)
      out += "F" + std::to_string(key->function);
    else if (key->ch == 27)
      out += "ESC";
    else if (key->ch >= 32 && key->ch < 127)
      out += static_cast<char>(key->ch);
    else
      out += "#" + std::to_string(key->ch);
  }
  return out;
}

// All bytes arrive at once, then the decoder is given time to settle.
std::string Decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  decoder.Feed(bytes, 10.0);
  decoder.Tick(12.0);
  return Describe(decoder);
}

TEST(KeyDecoderTest, FunctionKeysOfEachTerminal) {
  struct Case {
    const char* terminal;
    std::string bytes;
    const char* keys;
  } cases[] = {
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "F1 F2 F3 F4"},
      {"xterm F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "F5 F6 F7 F8 F9 F10"},
      {"xterm with modifiers", "\x1b[1;2P\x1b[1;5S\x1b[15;2~\x1b[21;7~", "F1 F4 F5 F10"},
      {"old xterm modifier in SS3", "\x1bO2P", "F1"},
      {"vt220 / rxvt / PuTTY F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "F1 F2 F3 F4 F5"},
      {"rxvt shifted and ctrl", "\x1b[11$\x1b[12^\x1b[13@", "F1 F2 F3"},
      {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "F1 F2 F3 F4 F5"},
      {"Linux console F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "F6 F7 F8 F9 F10"},
      {"tmux (TERM screen)", "\x1bOP\x1b[15~\x1b[21~", "F1 F5 F10"},
      {"gaps and F11/F12 are no keys", "\x1b[16~\x1b[22~\x1b[23~\x1b[24~", ""},
      {"arrows, Home, End, PgUp, Del dropped",
       "\x1b[A\x1b[B\x1bOC\x1bOD\x1b[H\x1b[1~\x1b[4~\x1b[5~\x1b[3~\x1b[1;5A", ""},
      {"focus report and mouse report dropped", "\x1b[I\x1b[O\x1b[<0;10;5M", ""},
      {"keys around sequences", "a\x1bOPb\x1b[Ac", "a F1 b c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.terminal;
}

TEST(KeyDecoderTest, ControlKeysPassAsTheyCome) {
  // Raw mode: Enter is CR, Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-K, Ctrl-X, BS and DEL arrive as bytes.
  EXPECT_EQ(Decode("\r\x03\x13\x11\x0b\x18\x08\x7f\t"), "#13 #3 #19 #17 #11 #24 #8 #127 #9");
  EXPECT_EQ(Decode(std::string("x\0y", 3)), "x y");  // NUL is no key
}

TEST(KeyDecoderTest, LoneEscapeWaitsForItsPause) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1.000);
  decoder.Tick(1.030);
  EXPECT_EQ(Describe(decoder), "");  // the rest of a sequence may still come
  decoder.Tick(1.051);
  EXPECT_EQ(Describe(decoder), "ESC");

  // The sequence split across two reads within the pause is still F1.
  decoder.Feed("\x1bO", 2.000);
  decoder.Feed("P", 2.020);
  EXPECT_EQ(Describe(decoder), "F1");

  // An ESC whose pause ran out before the next bytes came is a key of its own.
  decoder.Feed("\x1b", 3.000);
  decoder.Feed("[A", 3.200);
  EXPECT_EQ(Describe(decoder), "ESC [ A");

  // ESC followed at once by a plain key (Alt+key) or a second ESC.
  EXPECT_EQ(Decode("\x1bx"), "ESC x");
  EXPECT_EQ(Decode("\x1b\x1b"), "ESC ESC");
  EXPECT_EQ(Decode("\x1b\x1bOP"), "ESC F1");
}

TEST(KeyDecoderTest, UnfinishedSequenceIsDroppedAfterASecond) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;", 1.0);
  decoder.Tick(2.5);
  decoder.Feed("q", 2.5);
  EXPECT_EQ(Describe(decoder), "q");
}

TEST(KeyDecoderTest, Utf8InputBecomesCp437) {
  EXPECT_EQ(Decode("\xc3\xa4\xc3\xa9"), "#132 #130");  // ä é
  EXPECT_EQ(Decode("\xe2\x96\x91"), "#176");           // ░
  EXPECT_EQ(Decode("\xe2\x82\xac!"), "!");             // € has no CP437 code
  EXPECT_EQ(Decode("\xf0\x9f\x98\x80z"), "z");         // emoji dropped
  EXPECT_EQ(Decode("\xe2\x86\x91"), "");               // "↑" glyph is not Ctrl-X
  EXPECT_EQ(Decode("\xc3"
                   "a"),
            "a");  // cut short: partial dropped
  EXPECT_EQ(Decode("\x80\xbf"
                   "b"),
            "b");                                              // stray continuation bytes
  EXPECT_EQ(Decode("\x84\x82", /*utf8=*/false), "#132 #130");  // 8-bit terminal: bytes pass
}

}  // namespace
}  // namespace platform
