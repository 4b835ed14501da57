// The undo journal's folder refuses places others could reach; a journal is
// found only for its own document, whole, and replayed only over its bytes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/cure_journal.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(CureJournalTest, FolderIsPrivateAndNeverALink) {
  TempDir home;
  std::string error;
  ASSERT_TRUE(CureJournalFolder::Open(home / "state", error)) << error;
  struct stat st {};
  ASSERT_EQ(stat((home / "state/zurn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  chmod((home / "state/zurn").c_str(), 0755);
  EXPECT_FALSE(CureJournalFolder::Open(home / "state", error));
  fs::remove(home / "state/zurn");
  fs::create_directories(home / "other");
  chmod((home / "other").c_str(), 0700);
  fs::create_directory_symlink(home / "other", home / "state/zurn");
  EXPECT_FALSE(CureJournalFolder::Open(home / "state", error));
  EXPECT_FALSE(CureJournalFolder::Open("relative/state", error));
}

TEST(CureJournalTest, JournalIsFoundForItsDocumentOnlyAndReplaysOverItsOwnBytes) {
  TempDir home;
  std::string error;
  auto folder = CureJournalFolder::Open(home / "state", error);
  ASSERT_TRUE(folder) << error;
  std::ofstream(home / "doc", std::ios::binary) << "0123456789";
  PosixFile doc(open((home / "doc").c_str(), O_RDWR));
  const FileIdentity id = *IdentityOf(doc.fd());

  CureJournalRecord record;
  record.identity = id;
  record.fileSize = 10;
  record.regions = {{2, {'2', '3', '4'}, {0, 0, 0}}};
  CureJournalRecord found;
  EXPECT_EQ(folder->Find(id, 10, found), JournalLookup::None);
  ASSERT_TRUE(folder->Write(record));
  EXPECT_EQ(folder->Find(id, 11, found), JournalLookup::Unusable);  // another length: not this document
  ASSERT_EQ(folder->Find(id, 10, found), JournalLookup::Found);
  EXPECT_EQ(found.regions[0].original, record.regions[0].original);

  // Half written: every byte original or cured, so the journal is this file's.
  ASSERT_TRUE(doc.Seek(2));
  ASSERT_EQ(doc.Write("\0", 1), 1);
  EXPECT_TRUE(JournalMatches(doc, found));
  ASSERT_TRUE(WriteRegionsDurably(doc, {{found.regions[0].offset, &found.regions[0].original}}));
  std::ifstream in(home / "doc", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0123456789");
  // Bytes the cure would never have written: not this journal's document.
  ASSERT_TRUE(doc.Seek(3));
  ASSERT_EQ(doc.Write("x", 1), 1);
  EXPECT_FALSE(JournalMatches(doc, found));

  // A damaged journal is never used.
  ASSERT_TRUE(folder->Remove(id));
  EXPECT_EQ(folder->Find(id, 10, found), JournalLookup::None);
  ASSERT_TRUE(folder->Write(record));
  const std::string name = home / ("state/zurn/cure-" + std::to_string(id.device) + "-" + std::to_string(id.inode));
  const int fd = open(name.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "X", 1, 20), 1);
  close(fd);
  EXPECT_EQ(folder->Find(id, 10, found), JournalLookup::Unusable);
}

// A cure that writes the document anew at another length (a package written
// again): its journal is found at either length and puts the whole original back.
TEST(CureJournalTest, RewriteJournalIsFoundAtEitherLengthAndPutsTheWholeOriginalBack) {
  TempDir home;
  std::string error;
  auto folder = CureJournalFolder::Open(home / "state", error);
  ASSERT_TRUE(folder) << error;
  const std::vector<uint8_t> original = {'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l', '!', '!'};
  const std::vector<uint8_t> cured = {'c', 'u', 'r', 'e', 'd'};
  std::ofstream(home / "doc", std::ios::binary).write(reinterpret_cast<const char*>(original.data()), 10);
  PosixFile doc(open((home / "doc").c_str(), O_RDWR));
  const FileIdentity id = *IdentityOf(doc.fd());

  CureJournalRecord record;
  record.identity = id;
  record.fileSize = original.size();
  record.resized = true;
  record.curedSize = cured.size();
  record.regions = {{0, original, cured}};
  ASSERT_TRUE(folder->Write(record));
  CureJournalRecord found;
  ASSERT_EQ(folder->Find(id, 10, found), JournalLookup::Found);
  EXPECT_TRUE(found.resized);
  EXPECT_EQ(found.regions.at(0).cured, cured);
  EXPECT_TRUE(JournalMatches(doc, found));
  EXPECT_EQ(folder->Find(id, 7, found), JournalLookup::Unusable);

  // Killed after the cure was written: found by the cured length, and undone.
  ASSERT_TRUE(ReplaceContentsDurably(doc, cured));
  ASSERT_EQ(folder->Find(id, 5, found), JournalLookup::Found);
  EXPECT_TRUE(JournalMatches(doc, found));
  ASSERT_TRUE(ReplaceContentsDurably(doc, found.regions.at(0).original));
  EXPECT_EQ(test::ReadFile(home / "doc"), "original!!");
  EXPECT_EQ(*IdentityOf(doc.fd()), id);
  // Bytes neither version holds: not this journal's document.
  ASSERT_TRUE(doc.Seek(0));
  ASSERT_EQ(doc.Write("X", 1), 1);
  EXPECT_FALSE(JournalMatches(doc, found));
}

// The folder is looked at once per run: a journal left by an earlier run is
// found, and so is one this run writes; with an empty folder nothing is looked up.
TEST(CureJournalTest, AnEmptyFolderIsListedOnceAndJournalsAreStillFound) {
  TempDir home;
  std::string error;
  const FileIdentity id{1, 2};
  CureJournalRecord record;
  record.identity = id;
  record.fileSize = 10;
  record.regions = {{2, {'2'}, {0}}};
  CureJournalRecord found;
  auto earlier = CureJournalFolder::Open(home / "state", error);
  ASSERT_TRUE(earlier) << error;
  auto empty = CureJournalFolder::Open(home / "state", error);  // opened while the folder is empty
  ASSERT_TRUE(earlier->Write(record));
  auto later = CureJournalFolder::Open(home / "state", error);
  ASSERT_TRUE(later) << error;
  EXPECT_EQ(later->Find(id, 10, found), JournalLookup::Found);
  EXPECT_EQ(empty->Find(id, 10, found), JournalLookup::None);  // not looked for again within its run
  const FileIdentity other{3, 4};
  record.identity = other;
  ASSERT_TRUE(empty->Write(record));
  EXPECT_EQ(empty->Find(other, 10, found), JournalLookup::Found);
  EXPECT_EQ(empty->Find(id, 10, found), JournalLookup::Found);
}

// A journal is read back from disk: cut short anywhere, or grown beyond what a
// cure of its document could write, it is refused, never read whole or replayed.
TEST(CureJournalTest, TruncatedOrOversizedJournalIsUnusable) {
  TempDir home;
  std::string error;
  auto folder = CureJournalFolder::Open(home / "state", error);
  ASSERT_TRUE(folder) << error;
  const FileIdentity id{1, 2};
  CureJournalRecord record;
  record.identity = id;
  record.fileSize = 10;
  record.regions = {{2, {'2', '3'}, {0, 0}}, {7, {'7'}, {0}}};
  ASSERT_TRUE(folder->Write(record));
  const fs::path name = home / "state/zurn/cure-1-2";
  const uintmax_t whole = fs::file_size(name);
  CureJournalRecord found;
  ASSERT_EQ(folder->Find(id, 10, found), JournalLookup::Found);

  for (uintmax_t length = whole; length-- > 0;) {
    fs::resize_file(name, length);
    EXPECT_EQ(folder->Find(id, 10, found), JournalLookup::Unusable) << "cut to " << length;
  }
  fs::resize_file(name, uintmax_t{1} << 40);  // sparse: a read of it whole would exhaust memory
  EXPECT_EQ(folder->Find(id, 10, found), JournalLookup::Unusable);
}

}  // namespace
}  // namespace zurn
