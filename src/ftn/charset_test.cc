#include "ftn/charset.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

TEST(FtnCharsetTest, TheDeclaredSet) {
  struct Case {
    const char* value;
    MessageCharset charset;
    const char* name;
    int level;
  } cases[] = {
      {"CP437 2", MessageCharset::kCp437, "CP437", 2},
      {"IBMPC 2", MessageCharset::kCp437, "IBMPC", 2},
      {"ascii 1", MessageCharset::kAscii, "ASCII", 1},
      {"LATIN-1 2", MessageCharset::kLatin1, "LATIN-1", 2},
      {"ISO-8859-1", MessageCharset::kLatin1, "ISO-8859-1", -1},
      {"LATIN-9 2", MessageCharset::kLatin9, "LATIN-9", 2},
      {"CP1252 2", MessageCharset::kCp1252, "CP1252", 2},
      {"CP850 2", MessageCharset::kCp850, "CP850", 2},
      {"CP865 2", MessageCharset::kCp865, "CP865", 2},
      {"UTF-8 4", MessageCharset::kUtf8, "UTF-8", 4},
      {"CP866 2", MessageCharset::kUnknown, "CP866", 2},
      {"KOI8-R 2", MessageCharset::kUnknown, "KOI8-R", 2},
  };
  for (const Case& c : cases) {
    const DeclaredCharset d = ParseCharsetName(c.value);
    EXPECT_EQ(d.charset, c.charset) << c.value;
    EXPECT_EQ(d.name, c.name) << c.value;
    EXPECT_EQ(d.level, c.level) << c.value;
  }
  EXPECT_EQ(CharsetOf({}).charset, MessageCharset::kCp437);
  EXPECT_EQ(CharsetOf({Kludge{"MSGID: 1:1/1 1"}, Kludge{"CHARSET: LATIN-1"}}).charset,
            MessageCharset::kLatin1);
  EXPECT_EQ(CharsetOf(SplitBody("\x01"
                                "CHRS: UTF-8 4\rx\r")
                          .kludges)
                .charset,
            MessageCharset::kUtf8);
  EXPECT_EQ(Cp437Kludge().line, "CHRS: CP437 2");
}

TEST(FtnCharsetTest, TextBecomesCp437WithMarkedReplacements) {
  struct Case {
    MessageCharset charset;
    std::string text;
    std::string board;
    std::size_t replaced;
  } cases[] = {
      {MessageCharset::kCp437, "caf\x82 \xc9\xcd\xbb", "caf\x82 \xc9\xcd\xbb", 0},
      {MessageCharset::kLatin1,
       "caf\xe9 Gr\xfc\xdf"
       "e \xa3\xa0",
       "caf\x82 Gr\x81\xe1"
       "e \x9c\xff",
       0},
      {MessageCharset::kLatin1, "\xbe\x85", "??", 2},  // no three-quarters in CP437; a C1 control
      {MessageCharset::kLatin9, "\xa4 \xe9", "? \x82", 1},                   // the euro sign
      {MessageCharset::kCp1252, "\x93quoted\x94 \xe9", "?quoted? \x82", 2},  // curly quotes
      {MessageCharset::kCp850, "\x82\x9b\xb5\xc9\xe1", "\x82??\xc9\xe1",
       2},  // no o-stroke or A-acute
      {MessageCharset::kCp865, "\x86\x9b\x9d", "\x86??", 2},
      {MessageCharset::kUtf8, "caf\xc3\xa9 \xe2\x95\x94\xe2\x82\xac\xff", "caf\x82 \xc9??", 2},
  };
  for (const Case& c : cases) {
    const Converted out = ToCp437(c.text, c.charset);
    EXPECT_FALSE(out.unknown);
    EXPECT_EQ(out.text, c.board) << c.text;
    EXPECT_EQ(out.replaced, c.replaced) << c.text;
  }
  const Converted kept = ToCp437("\xcf\xd2\xc9\xd7\xc5\xd4", MessageCharset::kUnknown);
  EXPECT_TRUE(kept.unknown);
  EXPECT_EQ(kept.text, "\xcf\xd2\xc9\xd7\xc5\xd4");
}

}  // namespace
}  // namespace ftn
