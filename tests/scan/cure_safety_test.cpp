// The cure writes only into the file the walk found and checked, whatever is
// swapped in under its names, and an unfinished cure is put back before the
// file is judged.

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/cure_journal.h"
#include "tests/scan/scan_fixture.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The device and inode of the file at `path`, as a cure's journal names them.
FileIdentity IdentityOfFile(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const auto identity = IdentityOf(fd);
  close(fd);
  return identity.value_or(FileIdentity{});
}

// Run once, after the first check of a run: the moment between the check and
// the cure that another user could use.
std::function<void()> afterFirstCheck;

void CheckThenInterfere(ScanContext& ctx) {
  MarkerEngine().checkDocument(ctx);
  if (afterFirstCheck) {
    auto interfere = std::move(afterFirstCheck);
    afterFirstCheck = nullptr;
    interfere();
  }
}

TEST(CureSafetyTest, ALinkSwappedInBetweenCheckAndCureIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    const char* swapped;  // below C:\T, replaced by a link to C:\OUT (or C:\OUT\a.doc)
    const char* file;     // the infected file below C:\T
  };
  for (const Case& c : {Case{"file", "a.doc", "a.doc"}, Case{"folder", "D", "D/a.doc"}}) {
    SCOPED_TRACE(c.what);
    ScanFixture f;
    f.session->options.scanMode = 2;
    f.session->engine.checkDocument = &CheckThenInterfere;
    f.Write(std::string("T/") + c.file, "DOC VIRUS");
    f.Write("OUT/a.doc", "DOC VIRUS");
    const fs::path swapped = fs::path(f.c.path()) / "T" / c.swapped;
    afterFirstCheck = [&] {
      fs::rename(swapped, swapped.string() + ".moved");
      fs::create_symlink(std::string(c.what) == std::string("file") ? f.c / "OUT/a.doc" : f.c / "OUT", swapped);
    };
    f.Scan("C:\\T");
    EXPECT_EQ(f.Read("OUT/a.doc"), "DOC VIRUS");
    EXPECT_EQ(f.session->stats.filesInfected, 1u);
  }
}

TEST(CureSafetyTest, AnUnfinishedCureIsJudgedByItsOriginalAndUndoneBeforeTheNextCure) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  // A run killed after writing its cure and before dropping its journal.
  f.Write("a.doc", "DOC vIRUS");
  std::string error;
  auto folder = CureJournalFolder::Open(f.session->stateHome, error);
  ASSERT_TRUE(folder) << error;
  CureJournalRecord record;
  record.identity = IdentityOfFile(f.c / "a.doc");
  record.fileSize = 9;
  record.regions = {{0, {'D', 'O', 'C', ' ', 'V', 'I', 'R', 'U', 'S'}, {'D', 'O', 'C', ' ', 'v', 'I', 'R', 'U', 'S'}}};
  ASSERT_TRUE(folder->Write(record));

  // A scan that may not write judges the original and leaves file and journal.
  f.Scan("C:");
  EXPECT_EQ(f.session->stats.filesInfected, 1u);
  EXPECT_EQ(f.Read("a.doc"), "DOC vIRUS");
  CureJournalRecord found;
  EXPECT_EQ(folder->Find(record.identity, 9, found), JournalLookup::Found);

  // A remove run puts the original back, then cures it whole.
  ResetAfterScan(*f.session, f.window);
  f.session->options.scanMode = 2;
  f.Write("b.doc", "DOC VIRUS VIRUS");
  f.Scan("C:");
  EXPECT_EQ(f.session->stats.filesRemoved, 2u);
  EXPECT_EQ(f.Read("a.doc"), "DOC vIRUS");
  EXPECT_EQ(f.Read("b.doc"), "DOC vIRUS vIRUS");
  EXPECT_EQ(folder->Find(record.identity, 9, found), JournalLookup::None);
}

TEST(CureSafetyTest, ScanOnlyNeverOpensForWritingAndACureWithoutAJournalPlaceIsNotWritten) {
  ScanFixture f;
  f.Write("a.doc", "DOC VIRUS");
  fs::permissions(f.c / "a.doc", fs::perms::owner_read | fs::perms::group_read);
  f.Scan("C:");  // a read-only file is checked as it is
  EXPECT_EQ(f.session->stats.filesInfected, 1u);
  EXPECT_EQ(f.session->stats.notChecked, 0u);
  EXPECT_THAT(f.window.lines, ::testing::Contains("\t\"Test.Marker\"      - NOT REMOVED !"));

  ScanFixture g;
  g.session->options.scanMode = 2;
  g.session->stateHome = "relative/state";  // no place for a journal: no cure
  g.Write("a.doc", "DOC VIRUS");
  g.Scan("C:");
  EXPECT_EQ(g.Read("a.doc"), "DOC VIRUS");
  EXPECT_EQ(g.session->stats.filesRemoved, 0u);
}

TEST(CureSafetyTest, ADamagedJournalLeavesItsFileUncheckedAndUnwritten) {
  ScanFixture f;
  f.session->options.scanMode = 2;
  f.Write("a.doc", "DOC VIRUS");
  std::string error;
  ASSERT_TRUE(CureJournalFolder::Open(f.session->stateHome, error)) << error;
  const FileIdentity id = IdentityOfFile(f.c / "a.doc");
  const fs::path journal = fs::path(f.session->stateHome) / "zurn" /
                           ("cure-" + std::to_string(id.device) + "-" + std::to_string(id.inode));
  std::ofstream(journal, std::ios::binary) << "ZURNJNL1 torn in the middle of its header";

  f.Scan("C:");
  EXPECT_EQ(f.Read("a.doc"), "DOC VIRUS");
  EXPECT_EQ(f.session->stats.notChecked, 1u);
  EXPECT_EQ(f.session->stats.filesRemoved, 0u);
  EXPECT_TRUE(fs::exists(journal));  // kept for whoever looks into it
}

}  // namespace
}  // namespace zurn::test
