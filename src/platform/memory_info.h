// Free-memory figures for the debug trace at start-up.
#pragma once

namespace platform {

struct MemoryFigures {
  long long string_space = 0;  // free physical memory
  long long far_memory = 0;    // free physical plus swap
  long long stack_space = 0;   // the stack limit of the process
  long long far_heap = 0;      // memory the process may still take
};

MemoryFigures ReadMemoryFigures();

}  // namespace platform
