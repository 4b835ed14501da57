/*
 * Tests for the DOS layer that maps drive letters onto host directories. They cover DOS mask
 * matching, FindFirst/FindNext searches filtered by attribute bits, deny-all opens, path lookup
 * that tries the exact case before any other case, a separate current directory for each drive,
 * and conversion between DOS and host paths. The fixture gives each test two fresh temporary
 * directories as drives C and D, with C current. The helpers create a file, read a whole FileIO,
 * and collect every name a search returns.
 */
#include "platform/dos_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of the statement, so the file is closed and flushed
// before the test goes on; the default content "x" gives a one-byte file.
void MakeFile(const std::string& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadAll(FileIO& file) {
  // The buffer is sized from Size() and the file is rewound first, because the caller's position
  // may be anywhere; a short read leaves trailing NUL bytes that make the comparison fail.
  std::string out(static_cast<size_t>(file.Size()), '\0');
  file.Seek(0);
  file.Read(out.data(), out.size());
  return out;
}

std::vector<std::string> FindAll(const DosServices& dos, const std::string& mask, uint8_t attributes) {
  std::vector<std::string> names;
  FindRecord record;
  // FindFirst fills the record and FindNext continues from that same record, so one record object
  // must be passed to both; nothing matching gives an empty vector.
  for (bool found = dos.FindFirst(mask, attributes, record); found; found = dos.FindNext(record)) {
    names.push_back(record.name);
  }
  return names;
}

class DosServicesTest : public ::testing::Test {
 protected:
  test::TempDir c_;
  test::TempDir d_;
  // Members are built in declaration order, so c_ and d_ exist before dos_ reads their paths;
  // moving dos_ above them would hand it paths of directories not yet made. The second argument
  // makes C the current drive.
  DosServices dos_{{{'C', c_.path()}, {'D', d_.path()}}, 'C'};
};

// The cases show the DOS rules: case is ignored, the last dot splits name from extension
// ("a.b.doc" matches "*.DOC"), a trailing '?' may match nothing ("x.do" matches "*.DO?") but one
// inside a name must match a character ("ab" fails "A?B"), and a mask without a dot matches only
// names without an extension.
TEST(DosMaskTest, MatchesLikeDos) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"letter.doc", "*.DO?", true},  {"LETTER.DOT", "*.DO?", true},  {"x.do", "*.DO?", true},
      {"x.d", "*.DO?", false},        {"letter.docx", "*.DO?", false}, {"book.xls", "*.DO?", false},
      {"README", "*.*", true},        {"a.b.doc", "*.DOC", true},      {"a.doc.bak", "*.DOC", false},
      {".", "*.*", true},             {"..", "*.*", true},             {".profile", "*.*", true},
      {"README", "*", true},          {"a.doc", "*", false},           {"ab.doc", "A?.DOC", true},
      {"a.doc", "A?.DOC", true},      {"abc.doc", "A?.DOC", false},    {"ab", "A?B", false},
      {"axb", "A?B", true},           {"report.doc", "REP*T.DOC", true}, {"Report.Doc", "report.doc", true},
      {"data", "*.", true},           {"data.x", "*.", false},         {"", "*.*", true},
      {"axbyc.doc", "A*B*C.DOC", true}, {"axbycd.doc", "A*B*C.DOC", false}, {"abc", "A**C", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosMask(c.name, c.mask), c.matches) << c.name << " vs " << c.mask;
  }
}

// 250 'a's with no 'b' can never match, and the test passes only if the matcher gives up in
// bounded time; adding one 'b' makes the same mask match.
TEST(DosMaskTest, ManyStarsAgainstALongNameEndInOneAnswer) {
  // A name found in a scanned tree is outside input: a mask of stars must not
  // make matching it take exponential time.
  const std::string name(250, 'a');
  EXPECT_FALSE(MatchesDosMask(name, "*A*A*A*A*B"));
  EXPECT_TRUE(MatchesDosMask(name + "b", "*A*A*A*A*B"));
}

TEST_F(DosServicesTest, FindListsInByteOrderAndHonoursAttributeMask) {
  fs::create_directories(c_ / "docs/Sub");
  fs::create_directories(c_ / "docs/.git");
  for (const char* name : {"b.doc", "A.DOC", "Z.DOC", "c.xls", ".hid.doc"}) MakeFile(c_ / ("docs/" + std::string(name)));
  ASSERT_TRUE(dos_.ChangeDirectory("C:\\DOCS"));

  using V = std::vector<std::string>;
  // Attribute 0 leaves out dot-named (hidden) entries and every directory, and byte order puts
  // uppercase before lowercase, so "Z.DOC" comes before "b.doc".
  EXPECT_EQ(FindAll(dos_, "*.*", 0), (V{"A.DOC", "Z.DOC", "b.doc", "c.xls"}));
  // Asking for hidden adds ".hid.doc"; ".git" is still missing because it is a directory and its
  // extension does not fit "DO?".
  EXPECT_EQ(FindAll(dos_, "*.DO?", kAttrHidden | kAttrSystem), (V{".hid.doc", "A.DOC", "Z.DOC", "b.doc"}));
  // The directory bit adds ".", ".." and "Sub" but not ".git", which would also need the hidden
  // bit.
  EXPECT_EQ(FindAll(dos_, "*.*", kAttrDirectory), (V{".", "..", "A.DOC", "Sub", "Z.DOC", "b.doc", "c.xls"}));
  // A path before the mask searches that directory; a drive's root has no "." or "..".
  EXPECT_EQ(FindAll(dos_, "C:\\*.*", kAttrDirectory), (V{"docs"}));
  // A search in a missing directory finds nothing; it is not an error.
  EXPECT_EQ(FindAll(dos_, "NOPE\\*.*", 0), V{});

  FindRecord record;
  // A mask without wildcards finds the one entry, and a writable dot-named file carries exactly
  // the hidden bit.
  ASSERT_TRUE(dos_.FindFirst(".HID.DOC", kAttrHidden, record));
  EXPECT_EQ(record.attribute, kAttrHidden);
  // "SUB" finds "Sub" by ignoring case, and its attribute is the directory bit alone.
  ASSERT_TRUE(dos_.FindFirst("SUB", kAttrDirectory, record));
  EXPECT_EQ(record.attribute, kAttrDirectory);
}

TEST_F(DosServicesTest, OnlyRegularFilesAndDirectoriesAreFoundOrOpened) {
  MakeFile(c_ / "real.doc");
  fs::create_directory(c_ / "realdir");
  fs::create_symlink(c_ / "real.doc", c_ / "link.doc");
  fs::create_directory_symlink(c_ / "realdir", c_ / "linkdir");
  ASSERT_EQ(::mkfifo((c_ / "pipe.doc").c_str(), 0600), 0);
  // A name with a backslash cannot be addressed by a DOS path, so it is never handed out.
  MakeFile(c_ / "a\\b.doc");
  MakeFile(c_ / "d:evil.doc");  // opened by its name, it would be D:'s evil.doc

  const uint8_t all = kAttrHidden | kAttrSystem | kAttrDirectory;
  // Symlinks, the FIFO and the names holding a backslash or a colon are all left out, even with
  // every attribute bit requested.
  EXPECT_EQ(FindAll(dos_, "*.*", all), (std::vector<std::string>{"real.doc", "realdir"}));
  // Opening the FIFO must neither hang nor succeed.
  EXPECT_EQ(dos_.OpenDenyAll("PIPE.DOC", OpenAccess::ReadOnly), nullptr);
  // A directory is never opened as a file.
  EXPECT_EQ(dos_.OpenDenyAll("REALDIR", OpenAccess::ReadOnly), nullptr);
  // A symlinked directory gets no attributes at all, as if it were missing.
  EXPECT_FALSE(dos_.Attributes("LINKDIR").has_value());
}

TEST(DosKernelFilesystemTest, ProcFilesAreNeitherListedNorOpened) {
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc mounted";
  // HostDefault maps C: onto the host root, so C:\PROC is /proc.
  DosServices host = DosServices::HostDefault();
  // /proc/kmsg blocks on read and /proc/kcore claims terabytes: a walk of C:\ must not enter them.
  EXPECT_EQ(FindAll(host, "C:\\PROC\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory),
            (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(host.OpenDenyAll("C:\\PROC\\SELF\\STATUS", OpenAccess::ReadOnly), nullptr);
  EXPECT_TRUE(host.ChangeDirectory("C:\\PROC"));  // entering is harmless, there is nothing to find
}

TEST_F(DosServicesTest, ReadOnlyFileIsFoundWithItsAttributeAndNeverWritten) {
  MakeFile(c_ / "locked.doc", "keep");
  // Write permission is taken away for everyone; this is what the read-only attribute is read
  // from.
  fs::permissions(c_ / "locked.doc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  FindRecord record;
  ASSERT_TRUE(dos_.FindFirst("*.DOC", 0, record));
  EXPECT_EQ(record.name, "locked.doc");
  // The read-only bit alone is reported, and size 4 comes from the content "keep".
  EXPECT_EQ(record.attribute, kAttrReadOnly);
  EXPECT_EQ(record.size, 4u);
  // Both the read-write open and the delete are refused, while the read-only open after them still
  // succeeds.
  EXPECT_EQ(dos_.OpenDenyAll("LOCKED.DOC", OpenAccess::ReadWrite), nullptr);
  EXPECT_FALSE(dos_.Delete("LOCKED.DOC"));
  auto file = dos_.OpenDenyAll("LOCKED.DOC", OpenAccess::ReadOnly);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "keep");
}

TEST_F(DosServicesTest, DenyAllOpenFailsWhileAnotherHolderHasTheFile) {
  MakeFile(c_ / "shared.doc");
  {
    // The first handle lives only inside this block, and it is released when the block ends.
    auto first = dos_.OpenDenyAll("SHARED.DOC", OpenAccess::ReadOnly);
    ASSERT_NE(first, nullptr);
    // Even a second open from the same process fails while the first handle is held.
    EXPECT_EQ(dos_.OpenDenyAll("SHARED.DOC", OpenAccess::ReadWrite), nullptr);
  }
  // Another program's exclusive lock counts the same way.
  int other = ::open((c_ / "shared.doc").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // The lock is taken on a separate descriptor without waiting; it must be granted, or the check
  // after it proves nothing.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(dos_.OpenDenyAll("SHARED.DOC", OpenAccess::ReadOnly), nullptr);
  ::close(other);
  // Closing the descriptor drops the lock, so a read-write open succeeds again.
  EXPECT_NE(dos_.OpenDenyAll("SHARED.DOC", OpenAccess::ReadWrite), nullptr);
}

TEST_F(DosServicesTest, ComponentsResolveExactlyFirstThenIgnoringCase) {
  fs::create_directories(c_ / "tmp/x");
  MakeFile(c_ / "tmp/x/Report.doc", "mixed");
  // Only "Report.doc" exists yet, so every component is found by ignoring case.
  auto file = dos_.OpenDenyAll("C:\\TMP\\X\\REPORT.DOC", OpenAccess::ReadOnly);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "mixed");
  file.reset();

  MakeFile(c_ / "tmp/x/REPORT.DOC", "upper");
  // Once both spellings exist, each path opens its own exact file; the case-blind fallback is used
  // only when no exact match exists.
  for (auto [dosPath, content] : {std::pair{"C:\\TMP\\X\\Report.doc", "mixed"}, {"C:\\TMP\\X\\REPORT.DOC", "upper"}}) {
    auto f = dos_.OpenDenyAll(dosPath, OpenAccess::ReadOnly);
    ASSERT_NE(f, nullptr) << dosPath;
    EXPECT_EQ(ReadAll(*f), content) << dosPath;
  }
  // Both files are listed, the uppercase one first by byte order.
  EXPECT_EQ(FindAll(dos_, "C:\\tmp\\x\\*.DOC", 0), (std::vector<std::string>{"REPORT.DOC", "Report.doc"}));
  // With the second argument true the last name is kept as typed, while "TMP" still resolves to
  // the folder "tmp".
  EXPECT_EQ(dos_.ToHostPath("C:\\TMP\\X\\NEW.LOG", true), c_ / "tmp/x/NEW.LOG");
  // A missing folder gives no host path, even for a file that is to be created.
  EXPECT_FALSE(dos_.ToHostPath("C:\\TMP\\NOPE\\NEW.LOG", true).has_value());

  // Delete removes only the exact spelling and leaves its twin in case alone.
  ASSERT_TRUE(dos_.Delete("C:\\TMP\\X\\Report.doc"));
  EXPECT_TRUE(fs::exists(c_ / "tmp/x/REPORT.DOC"));
  EXPECT_FALSE(fs::exists(c_ / "tmp/x/Report.doc"));
}

TEST_F(DosServicesTest, ANameToCreateIsExactAndHostPathsNeverFallBackByCase) {
  fs::create_directories(c_ / "x/logs");
  MakeFile(c_ / "x/Thesis.txt");
  // A report to create or append to: never its twin in case.
  EXPECT_EQ(dos_.ToHostPath("C:\\X\\THESIS.TXT", true), c_ / "x/THESIS.TXT");
  EXPECT_EQ(dos_.ToHostPath("C:\\X\\LOGS\\new.log", true), c_ / "x/logs/new.log");  // DOS side: folders by case
  // With the fallback off, folders must match by case too, so "LOGS" no longer finds "logs".
  dos_.SetCaseFallback(false);
  EXPECT_FALSE(dos_.ToHostPath("C:\\X\\LOGS\\new.log", true).has_value());
  // An existing file is looked up exactly once the fallback is off: "THESIS.TXT" misses
  // "Thesis.txt".
  EXPECT_FALSE(dos_.ToHostPath("C:\\x\\THESIS.TXT").has_value());
  EXPECT_EQ(dos_.ToHostPath("C:\\x\\Thesis.txt"), c_ / "x/Thesis.txt");
}

TEST_F(DosServicesTest, EachDriveKeepsItsOwnCurrentDirectory) {
  fs::create_directories(c_ / "Home/anna");
  fs::create_directories(d_ / "work/deep");
  // Drives are numbered so that C is 2 and D is 3; a current directory is stored with no drive and
  // no leading backslash, and the root is "".
  EXPECT_EQ(dos_.CurrentDrive(), 2);
  EXPECT_EQ(dos_.CurrentDirectory(2), "");

  ASSERT_TRUE(dos_.ChangeDirectory("D:\\WORK\\DEEP"));
  EXPECT_EQ(dos_.CurrentDrive(), 2);  // the drive letter alone does not switch drives
  // The stored directory uses the spelling on disk, not the spelling typed.
  EXPECT_EQ(dos_.CurrentDirectory(3), "work\\deep");
  ASSERT_TRUE(dos_.ChangeDirectory("HOME"));
  ASSERT_TRUE(dos_.ChangeDirectory("ANNA"));
  EXPECT_EQ(dos_.CurrentDirectory(2), "Home\\anna");
  ASSERT_TRUE(dos_.ChangeDirectory(".."));
  EXPECT_EQ(dos_.CurrentDirectory(2), "Home");
  // "D:.." moves D's directory up one level and leaves C as the current drive.
  ASSERT_TRUE(dos_.ChangeDirectory("D:.."));
  EXPECT_EQ(dos_.CurrentDirectory(3), "work");

  // Failures leave every directory as it was.
  EXPECT_FALSE(dos_.ChangeDirectory("MISSING"));
  // An unmapped drive fails and changes nothing.
  EXPECT_FALSE(dos_.ChangeDirectory("E:\\"));
  EXPECT_EQ(dos_.CurrentDirectory(2), "Home");
  // An unmapped drive has no current directory.
  EXPECT_FALSE(dos_.CurrentDirectory(4).has_value());

  // FullPath drops "." and keeps the typed case of new components; "LETTER.DOC" need not exist.
  EXPECT_EQ(dos_.FullPath("ANNA\\.\\LETTER.DOC"), "C:\\Home\\ANNA\\LETTER.DOC");
  EXPECT_EQ(dos_.FullPath("D:FILE.DOC"), "D:\\work\\FILE.DOC");
  EXPECT_EQ(dos_.FullPath("\\"), "C:\\");
  // ".." above a root stops at the root.
  EXPECT_EQ(dos_.FullPath("C:\\..\\.."), "C:\\");
  EXPECT_FALSE(dos_.FullPath("Q:\\X").has_value());

  // Drive 25 is not mapped, so selecting it fails.
  EXPECT_FALSE(dos_.SelectDrive(25));
  ASSERT_TRUE(dos_.SelectDrive(3));
  // Once D is selected, relative paths start from D's current directory.
  EXPECT_EQ(dos_.FullPath("DEEP"), "D:\\work\\DEEP");
  // Going to D's root leaves C's directory unchanged.
  ASSERT_TRUE(dos_.ChangeDirectory("\\"));
  EXPECT_EQ(dos_.CurrentDirectory(3), "");
  EXPECT_EQ(dos_.CurrentDirectory(2), "Home");
  // Drives lists the mapped letters in order.
  EXPECT_EQ(dos_.Drives(), (std::vector<char>{'C', 'D'}));
}

TEST_F(DosServicesTest, HostPathsMapToTheDriveThatHoldsThem) {
  // A host path below a drive's root becomes that drive plus the rest; the root itself becomes
  // "C:\".
  EXPECT_EQ(dos_.ToDosPath(d_ / "work/a.doc"), "D:\\work\\a.doc");
  EXPECT_EQ(dos_.ToDosPath(c_.path()), "C:\\");
  // Host paths outside every drive root have no DOS name.
  EXPECT_FALSE(dos_.ToDosPath("/etc/passwd").has_value());
  // A ".." that climbs out of the root is rejected even though the path begins with the root.
  EXPECT_FALSE(dos_.ToDosPath(c_ / "../elsewhere").has_value());

  DosServices host = DosServices::HostDefault();
  EXPECT_EQ(host.ToDosPath("/usr/lib"), "C:\\usr\\lib");
  EXPECT_EQ(host.FullPath("C:\\"), "C:\\");
  // The process's working directory is C:'s current directory.
  EXPECT_EQ(host.ToHostPath("."), fs::current_path().string());
}

}  // namespace
}  // namespace zurn
