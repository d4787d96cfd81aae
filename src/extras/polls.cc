// The POLLS command: MENU.POL, then a questionnaire the caller names, its
// answers appended to the response file of the same name.
#include <memory>
#include <string>

#include "core/board.h"
#include "extras/extras_menus.h"
#include "extras/questionnaire.h"
#include "io/display_file.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "store/text_file.h"
#include "text/text.h"

namespace extras {

namespace {

void ShowPollFile(core::Board& board, std::string_view name) {
  io::ShowDisplayFile(board, "", name, true, 5);
}

// The response block of one visit, appended to base + ".rsp" (CR LF lines):
//   (empty)
//   -------------------
//   MM-DD-YYYY HH:MM:SS
//   -------------------
//   first + " " + last
//   calling-from
//   (Quit POLL before completing)      only when the caller quit
//   (empty)
//   the answer lines in order, an empty line after each question's last one
void SaveResponses(core::Board& board, const std::string& base, const PollVisit& visit) {
  io::Out(board, "");
  io::Out(board, "Saving responses...~;");
  platform::TextFile file = store::OpenTextFile(board, base + ".rsp", store::OpenMode::kAppend);
  if (!board.errors.file_ok || !file.is_open()) return;
  const platform::ClockReading now = board.os.clock.Now();
  const core::CallState& call = board.call;
  const std::string rule(19, '-');
  std::string block = "\r\n" + rule + "\r\n" + now.date + " " + now.time + "\r\n" + rule + "\r\n" +
                      call.first_name + " " + call.last_name + "\r\n" + call.calling_from + "\r\n";
  if (visit.quit) block += "(Quit POLL before completing)\r\n";
  block += "\r\n";
  for (int entry = 1; entry <= PollVisit::kEntries; ++entry) {
    io::Out(board, ".~;");
    const std::string& text = visit.entries[entry];
    if (text.find(PollVisit::kEndMarker) != std::string::npos) break;
    const auto [answer, code] = io::SplitCode(text);
    if (!answer.empty()) block += answer + "\r\n";
    if (code == "s") block += "\r\n";
  }
  file.Write(block);
  file.Close();
}

void AnswerPoll(core::Board& board, const io::Reply& reply) {
  std::string base = reply.typed.substr(0, 8);
  io::SafeFileName(base, "");
  const std::string name = base + ".pol";

  // The visit's buffer is large: kept off the stack.
  auto visit = std::make_unique<PollVisit>();
  {
    VisitOpen open(board, *visit);
    ShowPollFile(board, name);
  }
  if (!board.errors.file_ok) {
    io::Out(board, "");
    io::Out(board, "POLL [ " + reply.typed + " ] is not available~n");
    return;
  }
  SaveResponses(board, base, *visit);
  logs::WriteNodeLog(board, (visit->quit ? "Quit " + text::Upper(name) + " before completing"
                                         : "Answered " + text::Upper(name)));
  io::Out(board, "");
}

}  // namespace

void PollsMenu(core::Board& board) {
  if (!store::FileExists(board, "menu.pol")) {
    io::Out(board, "");
    io::Out(board, "POLLS are not available today~n");
    return;
  }
  ShowPollFile(board, "menu.pol");
  const io::Picker picker{"POLLS", "Enter poll name or number", 9,
                          [&] { ShowPollFile(board, "menu.pol"); },
                          [&](const io::Reply& reply) {
                            AnswerPoll(board, reply);
                            return false;  // another poll, or the way out
                          }};
  io::RunPicker(board, picker);
}

}  // namespace extras
