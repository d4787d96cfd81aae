#include "extras/questionnaire.h"

#include "core/board.h"
#include "io/error_line.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "text/text.h"

namespace extras {

namespace {

// The visit of the board whose POLLS command is showing a questionnaire.
// One board runs one visit at a time; the display-file engine reaches it
// only through the session's questionnaire hook.
struct OpenVisit {
  core::Board* board = nullptr;
  PollVisit* visit = nullptr;
};
OpenVisit open_visit;

void ShowAnswerPrompt(core::Board& board, int lines_left) {
  io::PollKey(board, true);
  io::Out(board, "");
  io::Out(board, "Enter your response (" + text::NumStr(lines_left) + " line" +
                     (lines_left == 1 ? "" : "s") + " provided), Skip lines (CR), Quit (ESC)");
}

}  // namespace

PollVisit::PollVisit() { entries[1] = std::string(1, kEndMarker); }

VisitOpen::VisitOpen(core::Board& board, PollVisit& visit) { open_visit = {&board, &visit}; }

VisitOpen::~VisitOpen() { open_visit = {}; }

void QuestionnaireInput(core::Board& board, std::string_view name, int lines) {
  if (open_visit.board != &board || open_visit.visit == nullptr) return;
  PollVisit& visit = *open_visit.visit;

  ShowAnswerPrompt(board, lines);
  for (int line = 1; line <= lines; ++line) {
    const bool nothing_yet = visit.entries[1] == std::string(1, PollVisit::kEndMarker);
    const int entry = nothing_yet ? 1 : visit.last + 1;
    if (entry >= PollVisit::kEntries) {
      io::ShowErrorLine(board, "Too many response lines allocated in [ " + text::Upper(name) + " ]",
                        true);
      board.input.last.abort = true;
      visit.quit = true;
      return;
    }
    io::Out(board, ": ~;");
    bool wrap = true;
    const io::Reply reply = io::PromptInput(board, 76, wrap);
    if (reply.typed == "q" || reply.abort || (entry == 1 && reply.typed.empty())) {
      if (io::YesNo(board, "Quit POLL before completing")) {
        board.input.last.abort = true;
        visit.quit = true;
        visit.entries[entry].clear();
        visit.last = entry;
        break;
      }
      ShowAnswerPrompt(board, lines - line + 1);
      --line;  // the same line again, into the same entry
      continue;
    }
    visit.last = entry;
    if (reply.typed == "s" || reply.typed.empty()) {
      board.input.last.cr = false;
      visit.entries[entry].clear();
      break;  // the rest of this question's lines are skipped
    }
    visit.entries[entry] = reply.typed;
  }
  // The question's last line, and the end marker after it.
  if (visit.last == 0) return;
  visit.entries[visit.last] += "~s";
  if (visit.last < PollVisit::kEntries)
    visit.entries[visit.last + 1] = std::string(1, PollVisit::kEndMarker);
}

}  // namespace extras
