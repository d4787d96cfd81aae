#include "files/upload_description.h"

#include <optional>

#include "core/board.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "platform/archive_reader.h"
#include "text/text.h"

namespace files {

namespace {

// The ruler of the message editor for the description's columns: "L", "R",
// and "+" at the caller's tab stops.
std::string Ruler(int tabs) {
  std::string ruler(kDescriptionLength, '-');
  for (int column = 1 + tabs; tabs > 0 && column < kDescriptionLength; column += tabs) {
    ruler[column - 1] = '+';
  }
  ruler.front() = 'L';
  ruler.back() = 'R';
  return ruler;
}

}  // namespace

std::string DizDescription(std::string_view diz) {
  std::size_t start = 0;
  while (start < diz.size()) {
    std::size_t end = diz.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = diz.size();
    const std::string_view raw = diz.substr(start, end - start);
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const auto byte = static_cast<unsigned char>(raw[i]);
      if (byte == 27 && i + 1 < raw.size() && raw[i + 1] == '[') {
        // An ANSI colour sequence goes whole, up to its final letter.
        i += 2;
        while (i < raw.size() && (raw[i] < 0x40 || raw[i] > 0x7e)) ++i;
      } else if (byte == '\t') {
        line += ' ';
      } else if (byte >= 0x20 && byte != 0x7f && byte != '~') {
        line += raw[i];
      }
    }
    line = text::Trim(line);
    if (!line.empty()) return text::RightTrim(line.substr(0, kDescriptionLength));
    start = end + 1;
  }
  return {};
}

std::string UploadedDizDescription(core::Board& board, const std::string& board_file_name) {
  const std::optional<std::filesystem::path> host = board.os.files.Resolve(board_file_name);
  if (!host) return {};
  const std::optional<std::string> diz = platform::ReadTopLevelEntry(*host, "FILE_ID.DIZ");
  return diz ? DizDescription(*diz) : std::string();
}

std::string AskDescription(core::Board& board, const std::string& file_name, bool private_file,
                           const std::string& offered) {
  const std::string ruler = Ruler(board.call.user.tab_setting);
  const std::string prompt = "Please describe " + file_name + ":  ";
  // The default stands where the typing starts, so it lines up on the ruler.
  const std::string label = "FILE_ID.DIZ (CR):  ";
  const std::string offer =
      std::string(prompt.size() > label.size() ? prompt.size() - label.size() : 0, ' ') + label +
      offered;
  for (;;) {
    std::string description;
    while (description.empty()) {
      io::Out(board, "");
      if (!offered.empty()) io::Out(board, offer);
      io::Out(board, std::string(prompt.size(), ' ') + "~;");
      io::Out(board, ruler);
      io::Out(board, prompt + "~;");
      const io::Reply reply = io::PromptInput(board, kDescriptionLength);
      if (reply.abort) continue;
      description = reply.cr ? offered : text::Trim(reply.typed);
    }
    io::Out(board, "");
    io::Out(board, std::string(private_file ? "PRIVATE file" : "File") + " description = [ " +
                       description + " ]");
    if (io::YesNo(board, "Is this correct")) return description;
  }
}

}  // namespace files
