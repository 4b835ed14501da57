#pragma once
// The two small code sets every per-file operation of the engine reports in.
// The numbers are fixed: they are shown, reported and compared by value.

#include <cstdint>

namespace zurn {

enum class CheckResult : int16_t {
  NotChecked = 0,
  Infected = 2,
  FileError = -1,
  NoMacros = -2,
  Clean = -3,
  NotCompound = -4,
  Damaged = -5,  // never final: the dispatcher answers it with the whole-file pass
  PasswordProtected = -7,
};

enum class RemovalResult : int16_t {
  MacroRemoved = 0,
  MacrosDisabled = 8,
  NotRemovable = -6,
  RemovalFailed = -1,  // -1, -5 or any other value
};

// Which search named the virus of the latest detection in a file.
enum class FoundIn : uint8_t {
  Nothing = 0,
  MacroInspection,  // an inspector of a macro container
  WholeFile,        // the whole-file pass over the raw bytes
  VbaStored,        // a VBA module stream's bytes as stored
  VbaSource,        // a VBA module's decompressed source text
};

// removalStatus is a signed byte; these are the values it is compared with.
inline constexpr int8_t kRemovalNone = -1;  // nothing removed yet
inline constexpr int8_t kMacroRemoved = 0;
inline constexpr int8_t kMacrosDisabled = 8;
inline constexpr int8_t kNotRemovable = -6;  // stored as the byte 250

constexpr int8_t ToStatus(RemovalResult r) { return static_cast<int8_t>(r); }

}  // namespace zurn
