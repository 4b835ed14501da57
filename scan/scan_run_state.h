#pragma once
// The working state of one scan run, shared by every level of the walk.

#include <cstddef>
#include <string>

namespace zurn {

class ParallelChecks;

struct ScanRunState {
  int startDrive = 2;          // drive current at start-up, 0 = A
  // The target as chosen, then its full path; during the walk the directory being
  // scanned with a trailing backslash, followed by the entry at hand. Shown by the
  // path panel. Never cut: paths on Linux are longer than the old buffers.
  std::string pathBuffer;
  char targetDrive = 'C';
  size_t pathPart = 0;  // where the path begins after an optional "X:"
  size_t pathEnd = 0;   // the trailing backslash of the directory being scanned
  std::string maskBuffer;
  // The terminal front end's target folder as the user named it on the host:
  // opened as it is, never through its DOS form (which a folder with a
  // backslash in its name does not have). "" for the desktop program.
  std::string hostTarget;
  // The folder or file the walk is at, as a host path (the progress line).
  std::string hostPath;
  // The target folder with every link resolved: followed links may not lead
  // a cure out of it.
  std::string targetRealPath;
  // While a run checks its files on workers, where the walk hands them.
  ParallelChecks* parallelChecks = nullptr;
};

}  // namespace zurn
