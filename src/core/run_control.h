// How a run ends and how a reported error travels: ProgramEnd unwinds to main
// with the exit code, and an error the board reports unwinds to the recovery
// point of its unit. Failures the board expects are return values instead.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace core {

// Thrown by ProgramEnd once its steps are done; main exits with the code.
struct RunEnded {
  int exit_code = 0;
};

// An error the board reports, with its number and where it was raised.
class BoardError : public std::runtime_error {
 public:
  explicit BoardError(int number, std::string device = {}, int device_code = 0,
                      std::source_location where = std::source_location::current())
      : std::runtime_error("board error " + std::to_string(number)),
        number_(number),
        line_(static_cast<int>(where.line())),
        device_(std::move(device)),
        device_code_(device_code) {}

  int number() const { return number_; }
  int line() const { return line_; }
  const std::string& device() const { return device_; }
  int device_code() const { return device_code_; }

 private:
  int number_;
  int line_;
  std::string device_;
  int device_code_;
};

}  // namespace core
