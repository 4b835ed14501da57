#pragma once
// How many processors this process may run on.

namespace zurn {

// The processors of the process's CPU affinity mask (what a container or
// taskset allows), else the machine's count; at least 1.
unsigned AvailableCores();

}  // namespace zurn
