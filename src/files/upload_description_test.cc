// The default description taken from a FILE_ID.DIZ: its first line with
// text, made safe for FILES.LST and the caller's screen, cut to the field.
#include "files/upload_description.h"

#include <gtest/gtest.h>

namespace files {
namespace {

TEST(DizDescription, TakesTheFirstLineWithTextMadeFitForTheCatalogue) {
  struct Case {
    std::string diz, description;
  };
  const std::string sixty = "Sixty characters of description, far more than the field has";
  const Case cases[] = {
      {"Chess 2.1 - plays a fair game\r\nBy A. Turing\r\n", "Chess 2.1 - plays a fair game"},
      {"One line, no line end", "One line, no line end"},
      {"\r\n\r\n   \r\n  Spaced out  \nnext", "Spaced out"},
      {"Unix\nline ends", "Unix"},
      {"Tab\tbetween", "Tab between"},
      {"\x1b[1;33mYellow\x1b[0m title\x07\r\n", "Yellow title"},
      {std::string("N\0U\x7fL", 5), "NUL"},
      {"~n tilde codes ~", "n tilde codes"},
      {"\xb0\xb1\xb2 Caf\x82 \xdb\xdb", "\xb0\xb1\xb2 Caf\x82 \xdb\xdb"},  // CP437 kept
      {sixty, "Sixty characters of description, far more than"},
      {std::string(4096, '\0'), ""},
      {"\r\n\x1b[0m\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DizDescription(c.diz), c.description) << c.diz;
    EXPECT_LE(DizDescription(c.diz).size(), 46u);
  }
}

}  // namespace
}  // namespace files
