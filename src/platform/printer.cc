#include "platform/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace platform {

void FilePrinter::PrintLine(std::string_view line) {
  // A printer device that is off line or a pipe nobody reads must never hold
  // the board, nor become its controlling terminal.
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                  0644);
  if (fd < 0) return;  // a printer that is off line prints nothing
  std::string record(line);
  record += "\r\n";
  ssize_t ignored = ::write(fd, record.data(), record.size());
  (void)ignored;
  ::close(fd);
}

}  // namespace platform
