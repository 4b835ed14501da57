#pragma once
// The scan options and the few shared values that the start-up sets and the
// scan control reads. Plain data; the settings file is read and written by
// settings_file.h.

#include <cstdint>
#include <string>

#include "engine/containers/container_budget.h"

namespace zurn {

inline constexpr const char* kTargetSuffix = "\\_-~-Y_Q~.-~_";  // a backslash and a placeholder name
inline constexpr size_t kMaxMaskLength = 12;
inline constexpr size_t kMaxReportPathLength = 91;

// What a run does with a virus it finds. The settings file stores the number,
// and keeps whatever number it finds, so the field stays a byte.
enum ScanMode : uint8_t {
  kScanOnly = 0,
  kAskBeforeRemoving = 1,
  kRemoveAlways = 2,
};

struct ScanOptions {
  uint8_t scanMode = kScanOnly;  // a ScanMode
  uint8_t useOwnMask = 0;
  std::string ownMask = "*.*";
  uint8_t ownMaskIsGlob = 0;  // ownMask is a Unix glob (terminal front end only), else a DOS mask
  uint8_t reportEnabled = 0;
  std::string reportPath;  // DOS form; at start the default report (see user_file_paths.h)
  uint8_t fullReport = 0;
  uint8_t soundEffects = 1;
  // Bounds for reading archives and mail, one budget per top-level file.
  containers::ContainerLimits containerLimits;
};

// Values the start-up gives and the scan control, the dialogs and the settings
// file share.
struct StartupValues {
  uint8_t interactive = 1;         // 0 in quiet single-file mode
  uint8_t overwriteMacroText = 1;  // never changed
  uint8_t passThroughFlag = 1;     // byte 7 of the settings record, carried through
  uint8_t databaseFailed = 0;
  uint8_t largeFonts = 0;
  std::string targetPath;           // chosen target followed by kTargetSuffix
  std::string settingsPath;         // host path (see user_file_paths.h)
  std::string settingsBase;         // the user's folder whose "zurn" holds it; "" beside the program
  std::string defaultReportPath;    // DOS form of the report path the start-up chose
  std::string reportBase;           // as settingsBase, for the default report
  std::string lastOpenedReportPath;
  std::string quietVirusName;       // quiet mode: the virus named on the command line
};

}  // namespace zurn
