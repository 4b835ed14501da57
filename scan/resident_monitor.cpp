/*
 * No monitor exists here: presence is false, the entry 0, and every request does nothing.
 */
#include "scan/resident_monitor.h"

namespace zurn {

bool MonitorPresent() { return false; }
MonitorEntry GetMonitorEntry() { return 0; }

void SuspendMonitor() {}
void ResumeMonitor() {}
void SuspendMonitor(MonitorEntry) {}
void ResumeMonitor(MonitorEntry) {}

}  // namespace zurn
