/*
 * Converts the scan options and a pass-through byte to and from one fixed-size byte record, and
 * moves that record between memory and the settings file. EncodeSettings fills the record with the
 * two magic bytes, seven one-byte values and two zero-padded text fields, and DecodeSettings reads
 * them back once the magic bytes match. LoadSettings hands DecodeSettings only the bytes the file
 * really held. SaveSettings encodes first, so a value that does not fit stops it before any folder
 * or file is touched.
 */
#include "scan/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/private_folder.h"

namespace zurn {
namespace {

// A zero-terminated text field of at most maxLength characters, the rest zeros.
bool StoreText(SettingsRecord& record, size_t offset, size_t maxLength, const std::string& text) {
  // A zero byte inside the text is refused because LoadText stops at the first zero and would read
  // back a shorter text; the record starts zeroed, so every byte after the copied text stays zero.
  if (text.size() > maxLength || text.find('\0') != std::string::npos) return false;
  std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

std::string LoadText(const SettingsRecord& record, size_t offset, size_t maxLength) {
  const auto* begin = reinterpret_cast<const char*>(record.data() + offset);
  // strnlen stops at the first zero or after maxLength bytes, so a field holding "*.DOC" and then
  // zeros comes back as "*.DOC".
  return std::string(begin, strnlen(begin, maxLength));
}

}  // namespace

std::optional<SettingsRecord> EncodeSettings(const ScanOptions& options, uint8_t passThroughFlag) {
  SettingsRecord record{};
  record[0] = kSettingsMagic0;
  record[1] = kSettingsMagic1;
  record[2] = options.scanMode;
  record[3] = options.useOwnMask;
  record[4] = options.reportEnabled;
  record[5] = options.fullReport;
  record[6] = options.soundEffects;
  record[7] = passThroughFlag;
  if (!StoreText(record, kSettingsMaskOffset, kMaxMaskLength, options.ownMask)) return std::nullopt;
  if (!StoreText(record, kSettingsReportOffset, kMaxReportPathLength, options.reportPath)) return std::nullopt;
  return record;
}

bool DecodeSettings(std::span<const uint8_t> bytes, ScanOptions& options, uint8_t& passThroughFlag) {
  SettingsRecord record{};
  // At most the record's size is copied, and any bytes past the end of a short input stay zero; a
  // 5-byte input leaves bytes 5 to 113 at 0, so those values read as 0 and both texts as empty.
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  // Returns before any output is written, which is what leaves the caller's values untouched on
  // false.
  if (record[0] != kSettingsMagic0 || record[1] != kSettingsMagic1) return false;
  // Taken as they stand, without range checks: the options dialog shows what it finds.
  options.scanMode = record[2];
  options.useOwnMask = record[3];
  options.reportEnabled = record[4];
  options.fullReport = record[5];
  options.soundEffects = record[6];
  passThroughFlag = record[7];
  options.ownMask = LoadText(record, kSettingsMaskOffset, kMaxMaskLength);
  options.reportPath = LoadText(record, kSettingsReportOffset, kMaxReportPathLength);
  return true;
}

void LoadSettings(ScanOptions& options, StartupValues& startup) {
  std::FILE* file = std::fopen(startup.settingsPath.c_str(), "rb");
  // A file that can not be opened leaves options and the pass-through byte as they were.
  if (file == nullptr) return;
  SettingsRecord bytes{};
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  // The result is not checked: a file with the wrong magic bytes simply leaves the values
  // unchanged.
  DecodeSettings(std::span<const uint8_t>(bytes.data(), got), options, startup.passThroughFlag);
}

bool SaveSettings(const ScanOptions& options, const StartupValues& startup) {
  auto record = EncodeSettings(options, startup.passThroughFlag);
  // Encoding comes first, so a value that does not fit returns false before any folder or file is
  // made.
  if (!record) return false;
  if (!startup.settingsBase.empty()) {
    std::string error;
    // The file is created only after the private folder opens; the error text is not used.
    if (!OpenPrivateFolder(startup.settingsBase, error).IsOpen()) return false;
  }
  std::FILE* file = std::fopen(startup.settingsPath.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(record->data(), 1, record->size(), file) == record->size();
  // Both the full write and a successful close are needed, since buffered bytes can still fail at
  // close.
  return std::fclose(file) == 0 && written;
}

}  // namespace zurn
