// The printer of /ER and /LP: lines appended to a file or device.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void PrintLine(std::string_view line) = 0;
  // Where the lines go from now on (PRINTER= of VEKO.INI); a printer that
  // has only one place ignores it.
  virtual void SetDestination(const std::filesystem::path& path) {}
};

// Appends each line with CR LF to the file or device named by PRINTER=.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::filesystem::path path) : path_(std::move(path)) {}
  void PrintLine(std::string_view line) override;
  void SetDestination(const std::filesystem::path& path) override { path_ = path; }

 private:
  std::filesystem::path path_;
};

}  // namespace platform
