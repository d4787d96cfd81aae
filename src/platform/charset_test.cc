// The caller's character set: board text out as UTF-8 with the console's
// glyphs and the ANSI sequences untouched, typed UTF-8 back in as CP437, the
// choice of set from the terminal type, and the setting.
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace platform {
namespace {

TEST(CharsetTest, Cp437CallersGetAndGiveBytesUnchanged) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  CharsetEncoder out(Charset::kCp437);
  CharsetDecoder in(Charset::kCp437);
  EXPECT_EQ(out.Encode(all), all);
  EXPECT_EQ(in.Decode(all), all);
}

TEST(CharsetTest, Utf8CallersSeeTheGlyphsTheConsoleDraws) {
  CharsetEncoder out(Charset::kUtf8);
  // Box drawing, blocks, accents and the drawn input cursor; the line end acts.
  EXPECT_EQ(out.Encode("\xc9\xcd\xbb \xdb\xb0\xfe \x82t\x82 \x16\r\n"), "╔═╗ █░■ été ▬\r\n");
  // Every code but the four controls and ESC is the console's glyph.
  for (int c = 0; c < 256; ++c) {
    const std::string byte(1, static_cast<char>(c));
    const std::string sent = CharsetEncoder(Charset::kUtf8).Encode(byte);
    if (c == 7 || c == 8 || c == 10 || c == 13 || c == 27) {
      EXPECT_EQ(sent, byte) << c;
    } else {
      EXPECT_EQ(sent, Cp437Glyph(static_cast<unsigned char>(c))) << c;
    }
  }
}

TEST(CharsetTest, AnsiSequencesPassUnchangedEvenWhenSplit) {
  const std::string display =
      "\x1b[1;33;44m\xc4\xc4\x1b[0m \x1b[2J\x1b[10;5H\xb3\x1b"
      "7\x1b[K";
  const std::string expected =
      "\x1b[1;33;44m──\x1b[0m \x1b[2J\x1b[10;5H│\x1b"
      "7\x1b[K";
  EXPECT_EQ(CharsetEncoder(Charset::kUtf8).Encode(display), expected);
  for (std::size_t cut = 0; cut <= display.size(); ++cut) {
    CharsetEncoder out(Charset::kUtf8);
    std::string sent;
    out.Encode(display.substr(0, cut), sent);
    out.Encode(display.substr(cut), sent);
    EXPECT_EQ(sent, expected) << "cut at " << cut;
  }
  // A sequence broken by a board character ends there: the character is text.
  EXPECT_EQ(CharsetEncoder(Charset::kUtf8).Encode("\x1b[1\xdbm"), "\x1b[1█m");
  EXPECT_EQ(CharsetEncoder(Charset::kUtf8).Encode("\x1b\xc9"), "\x1b╔");
}

TEST(CharsetTest, TypedUtf8BecomesTheCp437Byte) {
  struct Case {
    const char* typed;
    const char* board;
  } cases[] = {
      {"Jörg Müller", "J\x94rg M\x81ller"},
      {"é£ß½", "\x82\x9c\xe1\xab"},
      {"plain ASCII\r\x1b[A", "plain ASCII\r\x1b[A"},
      {"€uro ø 😀!", "uro  !"},         // no CP437 form: dropped
      {"\xc2\x85|\xc2\xa0", "|\xff"},  // a C1 control has none; no-break space is 255
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharsetDecoder(Charset::kUtf8).Decode(c.typed), c.board) << c.typed;
}

TEST(CharsetTest, InvalidUtf8IsDroppedByteByByte) {
  struct Case {
    const char* typed;
    const char* board;
  } cases[] = {
      {"a\x80"
       "b\xbf"
       "c",
       "abc"},  // stray continuation bytes
      {"\xc3"
       "a",
       "a"},                     // lead cut short by ASCII: the ASCII stays
      {"\xc3\xc3\xa4", "\x84"},  // lead cut short by a new lead
      {"\xc0\xaf\xc1\x81", ""},  // overlong two-byte forms
      {"\xe0\x80\xaf"
       "x",
       "x"},  // overlong three-byte form
      {"\xed\xa0\x80"
       "y",
       "y"},  // a surrogate
      {"\xf4\x90\x80\x80\xf5\xff"
       "z",
       "z"},  // beyond U+10FFFF, bytes never used
      {"\xe2\x95"
       "\xe2\x95\x94",
       "\xc9"},  // a cut box corner, then a whole one
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharsetDecoder(Charset::kUtf8).Decode(c.typed), c.board) << c.typed;
}

TEST(CharsetTest, StoredTextMarksWhatTypingWouldDrop) {
  struct Case {
    const char* text;
    const char* board;
    std::size_t replaced;
  } cases[] = {
      {"caf\xc3\xa9", "caf\x82", 0},  // a character CP437 has
      {"5 \xe2\x82\xac", "5 ?", 1},   // the euro sign it has not
      {"a\x80"
       "b",
       "a?b", 1},  // a stray continuation byte
      {"\xc3"
       "a",
       "?a", 1},               // a lead cut short by ASCII
      {"x\xe2\x95", "x?", 1},  // a character cut off at the end
  };
  for (const Case& c : cases) {
    CharsetDecoder in(Charset::kUtf8, '?');
    std::string board = in.Decode(c.text);
    in.Finish(board);
    EXPECT_EQ(board, c.board) << c.text;
    EXPECT_EQ(in.replaced(), c.replaced) << c.text;
  }
  // Without a replacement byte the end of a text drops what was cut off.
  CharsetDecoder typed(Charset::kUtf8);
  std::string board = typed.Decode("x\xe2\x95");
  typed.Finish(board);
  EXPECT_EQ(board, "x");
}

TEST(CharsetTest, ACharacterSplitBetweenReadsIsPutTogether) {
  const std::string typed = "\xe2\x95\x94\xc3\xa4";  // ╔ä
  for (std::size_t cut = 0; cut <= typed.size(); ++cut) {
    CharsetDecoder in(Charset::kUtf8);
    std::string board;
    in.Decode(typed.substr(0, cut), board);
    in.Decode(typed.substr(cut), board);
    EXPECT_EQ(board, "\xc9\x84") << "cut at " << cut;
  }
  CharsetDecoder in(Charset::kUtf8);
  std::string board;
  for (char c : std::string("Ünïcödé")) in.Decode(std::string(1, c), board);  // one byte a read
  EXPECT_EQ(board,
            "\x9an\x8b"
            "c\x94"
            "d\x82");
}

TEST(CharsetTest, EveryBoardCharacterSurvivesTheRoundTrip) {
  // What the board sends a UTF-8 caller comes back as the same byte when the
  // caller's terminal echoes or pastes it, the controls that act aside.
  for (int c = 1; c < 256; ++c) {
    if (c == 7 || c == 8 || c == 10 || c == 13 || c == 27 || c == 255) continue;
    const std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(CharsetDecoder(Charset::kUtf8).Decode(CharsetEncoder(Charset::kUtf8).Encode(byte)),
              byte)
        << c;
  }
}

TEST(CharsetTest, TerminalTypes) {
  struct Case {
    const char* type;
    Charset charset;
  } cases[] = {
      {"ansi", Charset::kCp437},
      {"ANSI", Charset::kCp437},
      {"ansi-bbs", Charset::kCp437},
      {"pcansi", Charset::kCp437},
      {"scoansi", Charset::kCp437},
      {"SyncTERM", Charset::kCp437},
      {"", Charset::kCp437},
      {"dumb", Charset::kCp437},
      {"vt52", Charset::kCp437},
      {"unknown", Charset::kCp437},
      {"vt1000", Charset::kCp437},
      {"xterm", Charset::kUtf8},
      {"XTERM-256COLOR", Charset::kUtf8},
      {"xterm-kitty", Charset::kUtf8},
      {"linux", Charset::kUtf8},
      {"screen.xterm-256color", Charset::kUtf8},
      {"screen", Charset::kUtf8},
      {"tmux-256color", Charset::kUtf8},
      {"rxvt-unicode", Charset::kUtf8},
      {"vt100", Charset::kUtf8},
      {"VT102", Charset::kUtf8},
      {"vt220", Charset::kUtf8},
      {"vt220-8bit", Charset::kUtf8},
      {"alacritty-256color", Charset::kUtf8},
  };
  for (const Case& c : cases) EXPECT_EQ(CharsetOfTerminal(c.type), c.charset) << c.type;
  EXPECT_EQ(ChooseCharset(CharsetSetting::kAuto, "xterm"), Charset::kUtf8);
  EXPECT_EQ(ChooseCharset(CharsetSetting::kAuto, ""), Charset::kCp437);
  EXPECT_EQ(ChooseCharset(CharsetSetting::kCp437, "xterm"), Charset::kCp437);
  EXPECT_EQ(ChooseCharset(CharsetSetting::kUtf8, "ansi"), Charset::kUtf8);
}

TEST(CharsetTest, Setting) {
  EXPECT_EQ(ParseCharsetSetting("AUTO"), CharsetSetting::kAuto);
  EXPECT_EQ(ParseCharsetSetting(" cp437 "), CharsetSetting::kCp437);
  EXPECT_EQ(ParseCharsetSetting("UTF-8"), CharsetSetting::kUtf8);
  EXPECT_EQ(ParseCharsetSetting("utf8"), CharsetSetting::kUtf8);
  EXPECT_EQ(ParseCharsetSetting(""), std::nullopt);
  EXPECT_EQ(ParseCharsetSetting("latin1"), std::nullopt);
}

}  // namespace
}  // namespace platform
