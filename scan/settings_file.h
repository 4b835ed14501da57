#pragma once
// The binary settings file: one 114-byte record holding the scan options and
// the pass-through byte. Encoding and decoding are pure functions on the
// record; LoadSettings and SaveSettings fetch and store it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "scan/scan_options.h"

namespace zurn {

inline constexpr size_t kSettingsRecordSize = 114;
inline constexpr uint8_t kSettingsMagic0 = 0x19;
inline constexpr uint8_t kSettingsMagic1 = 0x85;
inline constexpr size_t kSettingsMaskOffset = 8;    // 14 bytes, byte 20 always 0
inline constexpr size_t kSettingsReportOffset = 22;  // 92 bytes, byte 113 always 0

using SettingsRecord = std::array<uint8_t, kSettingsRecordSize>;

// The record for these values; nullopt when the mask (12 characters at most)
// or the report path (91 at most) does not fit, or holds a zero byte: a text
// cut to fit would name another mask or another file.
std::optional<SettingsRecord> EncodeSettings(const ScanOptions& options, uint8_t passThroughFlag);

// Takes the values from the record's bytes; a shorter record counts its
// missing bytes as 0. False, and nothing changed, when the magic bytes are wrong.
bool DecodeSettings(std::span<const uint8_t> bytes, ScanOptions& options, uint8_t& passThroughFlag);

// Reads startup.settingsPath (a host path) into options and
// startup.passThroughFlag; a missing, unreadable or foreign file leaves them as
// they are.
void LoadSettings(ScanOptions& options, StartupValues& startup);

// Writes the record to startup.settingsPath, first making the folder of ours
// in startup.settingsBase when that is set. False when a value does not fit
// (nothing is written then), the folder can not be made safe or the file
// can not be written.
bool SaveSettings(const ScanOptions& options, const StartupValues& startup);

}  // namespace zurn
