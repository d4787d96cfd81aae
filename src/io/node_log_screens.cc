#include "io/node_log_screens.h"

#include "io/output.h"

namespace io {

namespace {

constexpr int kDotEvery = 25;

}  // namespace

void ShowNodeLogFlushBegins(const Terminal& t) {
  Out(t, "");
  Out(t, "Flushing NODE.LOG buffer...~;");
}

void ShowNodeLogFlushEnds(const Terminal& t, int& dot_counter, int lines) {
  for (int i = 0; i < lines; ++i) {
    if (++dot_counter >= kDotEvery) {
      dot_counter = 0;
      Out(t, ".~;");
    }
  }
  Out(t, "");
}

}  // namespace io
