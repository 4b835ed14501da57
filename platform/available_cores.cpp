/*
 * Counts the CPUs in this process's affinity mask, falling back to the hardware thread count when
 * that fails or gives zero; never returns less than 1.
 */
#include "platform/available_cores.h"

#include <sched.h>

#include <thread>

namespace zurn {

unsigned AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace zurn
