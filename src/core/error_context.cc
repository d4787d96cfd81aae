#include "core/error_context.h"

#include <map>

namespace core {

std::string ErrorText(int number) {
  static const std::map<int, const char*> kTexts = {
      {1, "NEXT without FOR"},
      {2, "Syntax error"},
      {3, "RETURN without GOSUB"},
      {4, "Out of DATA"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {8, "Label not defined"},
      {9, "Subscript out of range"},
      {10, "Duplicate definition"},
      {11, "Division by zero"},
      {12, "Illegal in direct mode"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {15, "String too long"},
      {16, "String formula too complex"},
      {17, "Cannot continue"},
      {18, "Function not defined"},
      {19, "No RESUME"},
      {20, "RESUME without ERROR"},
      {22, "Missing operand"},
      {23, "Line buffer overflow"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {26, "FOR without NEXT"},
      {27, "Out of paper"},
      {29, "WHILE without WEND"},
      {30, "WEND without WHILE"},
      {33, "Duplicate label"},
      {35, "Subprogram not defined"},
      {37, "Argument-count mismatch"},
      {38, "Array not defined"},
      {39, "CASE ELSE expected"},
      {40, "Variable required"},
      {50, "FIELD overflow"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {56, "FIELD statement active"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {59, "Bad record length"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {66, "Direct statement in file"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {69, "Communication-buffer overflow"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {73, "Feature unavailable"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {80, "Feature removed"},
      {81, "Invalid name"},
      {82, "Table not found"},
      {83, "Index not found"},
      {84, "Invalid column"},
      {85, "No current record"},
      {86, "Duplicate value for unique index"},
      {87, "Invalid operation on NULL index"},
      {88, "Database needs repair"},
      {200, "Intermodule communication error"},
      {255, "Call synchronization failure"},
  };
  auto found = kTexts.find(number);
  return found == kTexts.end() ? "Unassigned error" : found->second;
}

bool AbsorbError(Board& board, int number) {
  ErrorState& errors = board.errors;
  switch (number) {
    case 6:
    case 13:
      return true;
    case 9:
      return errors.context == 9;
    case 53:
      errors.file_ok = false;
      return true;
    case 57:
      return errors.context == 57;
    case 64:
    case 75:
    case 76:
      errors.file_ok = false;
      if (errors.context != 64) return false;
      errors.context = 1;
      return true;
    case 70:
      if (errors.context != 70) return false;
      errors.context = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace core
