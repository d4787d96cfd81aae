#include "io/error_line.h"

#include "io/output.h"

namespace io {

void ShowErrorLine(const Terminal& t, std::string_view text, bool shown) {
  const std::string line = "ERROR:  " + std::string(text);
  if (shown) {
    Out(t, "");
    Out(t, line + "~b");
  } else {
    t.Log(line);
  }
  if (t.Has("/ER")) {
    platform::ClockReading now = t.clock.Now();
    t.printer.PrintLine("");
    t.printer.PrintLine(now.date + " " + now.time);
    t.printer.PrintLine(line);
  }
}

}  // namespace io
