#include "info/who_is_on_screen.h"

#include "core/board.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "text/dates.h"
#include "text/text.h"

namespace info {

namespace {

constexpr std::size_t kNameWidth = 27, kDoingWidth = 26;

// The text in a column of `width`, cut so that a blank always follows it.
std::string Column(std::string_view text, std::size_t width) {
  std::string column(text.substr(0, width - 1));
  column.resize(width, ' ');
  return column;
}

}  // namespace

std::vector<std::string> WhoIsOnLines(const std::vector<store::LineRecord>& records, int lines,
                                      int own, std::string_view today) {
  std::vector<std::string> shown = {"Line  " + Column("Caller", kNameWidth) +
                                    Column("Doing", kDoingWidth) + "Since"};
  for (const store::LineRecord& record : records) {
    if (record.line > lines && !record.running) continue;
    std::string line = text::RightJustify(text::NumStr(record.line), 4);
    line += record.line == own ? "* " : "  ";
    if (!record.running) {
      line += Column("", kNameWidth) + "Not running";
    } else if (!record.on) {
      line += Column("", kNameWidth) + record.doing;
    } else {
      const std::string since =
          record.since_date == today ? text::ShortTime(record.since_time) : record.since_date;
      line += Column(record.name, kNameWidth) + Column(record.doing, kDoingWidth) + since;
    }
    shown.push_back(text::RightTrim(line));
  }
  return shown;
}

void ShowWhoIsOn(core::Board& board) {
  io::Out(board, "");
  io::Out(board, "WHO IS ON");
  io::Out(board, "");
  int line_counter = 3;
  io::PollKey(board, true);
  for (const std::string& line : WhoIsOnLines(store::ReadWhoIsOn(board), board.settings.lines,
                                              board.line.number, board.Today())) {
    if (io::PollKey(board, false).abort) break;
    io::Out(board, line);
    if (io::MorePrompt(board, line_counter, false).abort) break;
  }
  logs::WriteNodeLog(board, "Displayed WHO IS ON list");
}

}  // namespace info
