// A poll visit and its questionnaire input: the "~?" lines of a poll file
// hand over here to read the caller's answer lines into the visit's response
// buffer, which the POLLS command writes to the response file afterwards.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace core {
struct Board;
}

namespace extras {

// The answers of one visit of one poll, from the poll's name being accepted
// to the end of its response block. Entry 1 to 1000; an entry may end in
// "~s" (the last line of one question's answers); the entry after the last
// answer holds the end marker.
struct PollVisit {
  static constexpr int kEntries = 1000;
  static constexpr char kEndMarker = '\x03';

  PollVisit();
  std::array<std::string, kEntries + 1> entries;  // [0] unused
  int last = 0;                                   // the number of the last entry stored
  bool quit = false;                              // the caller quit, or the buffer is full
};

// While one lives, the questionnaire input of `board` works on `visit`.
class VisitOpen {
 public:
  VisitOpen(core::Board& board, PollVisit& visit);
  ~VisitOpen();
  VisitOpen(const VisitOpen&) = delete;
  VisitOpen& operator=(const VisitOpen&) = delete;
};

// Reads up to `lines` answer lines from the caller for the questionnaire
// `name` (a ".pol" file) into the open visit. Without a visit it asks nothing.
void QuestionnaireInput(core::Board& board, std::string_view name, int lines);

}  // namespace extras
