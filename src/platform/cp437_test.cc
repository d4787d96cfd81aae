#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437Test, GlyphsOfTheCodesTheBoardDraws) {
  struct Case {
    unsigned char code;
    const char* glyph;
  } cases[] = {
      {0, " "},   {1, "☺"},   {7, "•"},   {22, "▬"},  {27, "←"},       {31, "▼"},  {'A', "A"},
      {'~', "~"}, {127, "⌂"}, {128, "Ç"}, {176, "░"}, {179, "│"},      {196, "─"}, {201, "╔"},
      {205, "═"}, {219, "█"}, {225, "ß"}, {254, "■"}, {255, "\u00a0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437Glyph(c.code), c.glyph) << int(c.code);
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb ok\x16"), "╔═╗ ok▬");
}

TEST(Cp437Test, EveryCodeHasAGlyphThatTranslatesBack) {
  for (int code = 0; code < 256; ++code) {
    std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(code));
    ASSERT_FALSE(glyph.empty()) << code;
    if (code == 0 || code == 255) continue;  // blank-looking glyphs; see below
    char32_t cp = 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(glyph[i]); };
    if (glyph.size() == 1)
      cp = b(0);
    else if (glyph.size() == 2)
      cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    else
      cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    EXPECT_EQ(Utf8ToCp437(cp), code) << code;
  }
}

TEST(Cp437Test, TypedCodePoints) {
  EXPECT_EQ(Utf8ToCp437(U'a'), 'a');
  EXPECT_EQ(Utf8ToCp437(27), 27);
  EXPECT_EQ(Utf8ToCp437(127), 127);
  EXPECT_EQ(Utf8ToCp437(U'ä'), 132);
  EXPECT_EQ(Utf8ToCp437(U'é'), 130);
  EXPECT_EQ(Utf8ToCp437(U'£'), 156);
  EXPECT_EQ(Utf8ToCp437(0x00A0), 255);
  EXPECT_EQ(Utf8ToCp437(U'β'), 225);
  EXPECT_EQ(Utf8ToCp437(U'€'), std::nullopt);
  EXPECT_EQ(Utf8ToCp437(U'ø'), std::nullopt);
  EXPECT_EQ(Utf8ToCp437(0x1F600), std::nullopt);
}

}  // namespace
}  // namespace platform
