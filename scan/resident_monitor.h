#pragma once
// Calls that ask a resident virus monitor to stand aside while a file is
// opened for reading. Linux has no such monitor: both questions answer absent
// and the stand-aside requests do nothing, but the per-file check still makes
// the calls in their order, so that a monitor could be added here alone.

#include <cstdint>

namespace zurn {

// A monitor device's entry point; 0 when no such device is loaded.
using MonitorEntry = std::uintptr_t;

bool MonitorPresent();
MonitorEntry GetMonitorEntry();

// The DOS-level monitor.
void SuspendMonitor();
void ResumeMonitor();
// The monitor device behind an entry point.
void SuspendMonitor(MonitorEntry entry);
void ResumeMonitor(MonitorEntry entry);

}  // namespace zurn
