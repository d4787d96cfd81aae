// The printer of /ER and /LP: lines appended to a file or device.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void PrintLine(std::string_view line) = 0;
};

// Appends each line with CR LF to the file or device named by PRINTER=.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::filesystem::path path) : path_(std::move(path)) {}
  void SetPath(std::filesystem::path path) { path_ = std::move(path); }
  void PrintLine(std::string_view line) override;

 private:
  std::filesystem::path path_;
};

}  // namespace platform
