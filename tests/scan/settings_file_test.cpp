/*
 * Checks the fixed 114-byte settings record in two ways: through the file, with SaveSettings and
 * LoadSettings, and in memory, with EncodeSettings and DecodeSettings. The record opens with two
 * magic bytes, then one byte each for scanMode, useOwnMask, reportEnabled, fullReport,
 * soundEffects and the pass-through flag. A zero-padded mask field follows from offset 8, then a
 * zero-padded report path from offset 22 to the end. A record with the wrong magic is ignored, and
 * a short one with the right magic reads its missing bytes as zero. Values that do not fit make
 * saving fail and leave the old file as it was.
 */
#include "scan/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/test_paths.h"

namespace zurn {
namespace {

// Reads the whole file; a missing file gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// dir_ is declared before startup_, so the temporary folder exists when the lambda places
// settingsPath inside it.
class SettingsFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  StartupValues startup_ = [this] {
    StartupValues s;
    s.settingsPath = dir_ / "ZURNW.INI";
    return s;
  }();
};

TEST_F(SettingsFileTest, SavedRecordHasTheFixedLayout) {
  ScanOptions options;
  options.scanMode = 2;
  options.useOwnMask = 1;
  options.ownMask = "*.TXT";
  options.reportEnabled = 0;  // the path is written all the same
  options.reportPath = "C:\\ZURN\\ZURNW.LOG";
  options.fullReport = 1;
  options.soundEffects = 0;
  startup_.passThroughFlag = 1;
  ASSERT_TRUE(SaveSettings(options, startup_));

  std::vector<uint8_t> bytes = ReadBytes(startup_.settingsPath);
  // 8 fixed bytes, then 14 for the mask field and 92 for the path field.
  ASSERT_EQ(bytes.size(), 114u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<uint8_t>{0x19, 0x85, 2, 1, 0, 1, 0, 1}));
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 13), "*.TXT");
  // "*.TXT" fills offsets 8 to 12; the rest of the mask field, up to offset 21, stays zero.
  for (size_t i = 13; i < 22; ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;
  EXPECT_EQ(std::string(bytes.begin() + 22, bytes.begin() + 39), "C:\\ZURN\\ZURNW.LOG");
  for (size_t i = 39; i < 114; ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;

  ScanOptions loaded;
  StartupValues loadedStartup = startup_;
  // Cleared first, so the 1 checked below can only come from the file.
  loadedStartup.passThroughFlag = 0;
  LoadSettings(loaded, loadedStartup);
  EXPECT_EQ(loaded.scanMode, 2);
  EXPECT_EQ(loaded.ownMask, "*.TXT");
  EXPECT_EQ(loaded.reportPath, "C:\\ZURN\\ZURNW.LOG");
  EXPECT_EQ(loaded.fullReport, 1);
  EXPECT_EQ(loaded.soundEffects, 0);
  EXPECT_EQ(loadedStartup.passThroughFlag, 1);
}

TEST_F(SettingsFileTest, MissingOrForeignFileLeavesTheDefaults) {
  ScanOptions options;
  LoadSettings(options, startup_);  // no file yet
  // Only the second magic byte differs, so the record is rejected and every default remains.
  std::vector<uint8_t> foreign(114, 0);
  foreign[0] = 0x19;
  foreign[1] = 0x86;
  foreign[2] = 2;
  WriteBytes(startup_.settingsPath, foreign);
  LoadSettings(options, startup_);
  EXPECT_EQ(options.scanMode, 0);
  EXPECT_EQ(options.ownMask, "*.*");
  EXPECT_EQ(options.soundEffects, 1);
  EXPECT_EQ(startup_.passThroughFlag, 1);
}

TEST_F(SettingsFileTest, ShortFileWithMagicCountsMissingBytesAsZero) {
  // The magic, then scanMode 5 and useOwnMask 1. Everything past offset 3 counts as zero, which
  // also empties the report path set just before.
  WriteBytes(startup_.settingsPath, {0x19, 0x85, 5, 1});
  ScanOptions options;
  options.reportPath = "C:\\ZURNW.LOG";
  LoadSettings(options, startup_);
  EXPECT_EQ(options.scanMode, 5);  // out of range, taken as it stands
  EXPECT_EQ(options.useOwnMask, 1);
  EXPECT_EQ(options.soundEffects, 0);
  EXPECT_EQ(startup_.passThroughFlag, 0);
  EXPECT_EQ(options.ownMask, "");
  EXPECT_EQ(options.reportPath, "");
}

// With no zero byte anywhere, the mask stops at 12 characters and the path at 91.
TEST(SettingsRecordTest, UnterminatedFieldsStopAtTheirLimits) {
  std::vector<uint8_t> bytes(114, 'A');
  bytes[0] = 0x19;
  bytes[1] = 0x85;
  ScanOptions options;
  uint8_t pass = 0;
  ASSERT_TRUE(DecodeSettings(bytes, options, pass));
  EXPECT_EQ(options.ownMask, std::string(12, 'A'));
  EXPECT_EQ(options.reportPath, std::string(91, 'A'));
}

TEST_F(SettingsFileTest, ValuesThatDoNotFitAreRefusedNotCut) {
  // Sentinel contents that a refused save must leave as they are.
  WriteBytes(startup_.settingsPath, {1, 2, 3});
  struct Case {
    std::string mask;
    std::string path;
    bool fits;
  } cases[] = {
      {std::string(12, 'M'), std::string(91, 'P'), true},
      {std::string(13, 'M'), "C:\\ZURNW.LOG", false},
      {"*.DOC", std::string(92, 'P'), false},
      {std::string("A\0B", 3), "C:\\ZURNW.LOG", false},
  };
  // A mask over 12 characters, a path over 91 characters or an embedded NUL is refused rather than
  // cut.
  for (const auto& c : cases) {
    ScanOptions options;
    options.ownMask = c.mask;
    options.reportPath = c.path;
    EXPECT_EQ(EncodeSettings(options, 1).has_value(), c.fits) << c.mask.size() << "/" << c.path.size();
    if (!c.fits) {
      EXPECT_FALSE(SaveSettings(options, startup_));
      EXPECT_EQ(ReadBytes(startup_.settingsPath), (std::vector<uint8_t>{1, 2, 3}));  // untouched
    }
  }
  StartupValues unwritable = startup_;
  unwritable.settingsPath = dir_ / "no/such/dir/ZURNW.INI";
  EXPECT_FALSE(SaveSettings(ScanOptions{}, unwritable));
}

}  // namespace
}  // namespace zurn
