/*
 * Gathers the figures from sysinfo and the soft resource limits; a query that fails or reports no
 * limit leaves its figure as it was.
 */
#include "platform/memory_info.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace platform {

MemoryFigures ReadMemoryFigures() {
  MemoryFigures figures;
  struct sysinfo info {};
  if (::sysinfo(&info) == 0) {
    // The counts come in blocks of mem_unit bytes; 0 is taken as 1.
    const long long unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    figures.string_space = static_cast<long long>(info.freeram) * unit;
    figures.far_memory = static_cast<long long>(info.freeram + info.freeswap) * unit;
    figures.far_heap = figures.far_memory;
  }
  struct rlimit stack {};
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
    figures.stack_space = static_cast<long long>(stack.rlim_cur);
  }
  struct rlimit address {};
  if (::getrlimit(RLIMIT_AS, &address) == 0 && address.rlim_cur != RLIM_INFINITY) {
    // A finite limit replaces the sysinfo figure, even when larger.
    figures.far_heap = static_cast<long long>(address.rlim_cur);
  }
  return figures;
}

}  // namespace platform
