// The headless console and the printer that takes nothing, shared by the
// benchmarks' boards: they measure the board's own work, never a terminal's.
#pragma once

#include <optional>
#include <string_view>

#include "platform/console.h"
#include "platform/printer.h"

namespace bench_support {

class NullConsole : public platform::Console {
 public:
  bool Present() const override { return false; }
  void Write(std::string_view) override {}
  void NewLine() override {}
  void WriteAnsi(std::string_view) override {}
  void SetColour(int, int) override {}
  void Clear() override {}
  int Row() const override { return 1; }
  int Column() const override { return 1; }
  void MoveCursor(int, int) override {}
  void ShowHardwareCursor(bool) override {}
  bool HasColourAdapter() const override { return true; }
  std::optional<platform::Key> ReadKey() override { return std::nullopt; }
};

class NullPrinter : public platform::Printer {
 public:
  void PrintLine(std::string_view) override {}
};

}  // namespace bench_support
