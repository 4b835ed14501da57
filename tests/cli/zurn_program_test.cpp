// zurn as a user runs it: exit statuses, the list lines, --json, --mask,
// --report and the refusals, over copies of the sample documents.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/file_list.h"
#include "engine/signatures/database_writer.h"
#include "engine/signatures/virus_database.h"
#include "tests/cli/zurn_test_helpers.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/hostile_vba_documents.h"
#include "tests/support/ovba_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_documents.h"
#include "tests/support/test_paths.h"
#include "tests/support/terminal_run.h"
#include "tests/support/test_records.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;

// The sample tree (or the part `keep` selects) written below `dir`.
template <typename Keep>
void WriteSamples(const TempDir& dir, Keep keep) {
  // Only the documents that `keep` accepts are gathered and written. A failed write stops this
  // helper through ASSERT_TRUE, which returns only from this void function, so the calling test
  // goes on and fails on its own later checks.
  std::vector<SampleDocument> chosen;
  for (auto& d : Samples()) {
    if (keep(d)) chosen.push_back(std::move(d));
  }
  std::string error;
  ASSERT_TRUE(WriteSampleDocuments(chosen, dir.path(), error)) << error;
}
// Writes every sample document by passing a predicate that accepts all of them.
void WriteSamples(const TempDir& dir) {
  WriteSamples(dir, [](const SampleDocument&) { return true; });
}

// Maps each regular file's path, relative to `root`, to its size. Comparing two such maps taken
// before and after a run shows any file that was added, removed or changed in size, but not a
// change of bytes that keeps the size.
std::map<std::string, uintmax_t> FileSizes(const std::string& root) {
  std::map<std::string, uintmax_t> sizes;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) sizes[fs::relative(e.path(), root).string()] = e.file_size();
  }
  return sizes;
}

// The file lines of a text output (those with the tab-separated columns).
std::vector<std::string> FileLines(const std::string& out) {
  // Summary lines carry no tab, so any line with a tab is taken as a file line. A file name that
  // holds a tab cannot break this, because the program prints it escaped as \x09, as the
  // control-character test below expects.
  std::vector<std::string> lines;
  for (const std::string& l : Lines(out)) {
    if (l.find('\t') != std::string::npos) lines.push_back(l);
  }
  return lines;
}

// The closing lines without the elapsed time, which varies.
std::vector<std::string> SummaryLines(const std::string& out) {
  // The complement of FileLines: every tab-free line except the elapsed-time one. Two runs'
  // summaries can then be compared for equality however long each run took.
  std::vector<std::string> lines;
  for (const std::string& l : Lines(out)) {
    if (l.find('\t') == std::string::npos && !l.starts_with("Time         : ")) lines.push_back(l);
  }
  return lines;
}

// Only the clean samples are written, so the status must be 0. Without --full-report a clean file
// gets no line of its own, so the eight lines counted below are the seven summary lines plus the
// time line. Files scanned stays 1 while notes.doc raises Looked at to 2.
TEST(ZurnProgram, CleanTreeExitsZero) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.virus.empty(); });
  const ProgramRun run = RunProgram(Zurn(), {dir.path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // notes.doc is text: looked at, not a document to scan.
  EXPECT_EQ(Lines(run.out).size(), 8u) << run.out;
  EXPECT_EQ(SummaryLines(run.out),
            (std::vector<std::string>{"No viruses found in checked files.", "Files scanned: 1", "Looked at    : 2",
                                      "Infected     : 0",
                                      "Virus removed: 0", "Not checked  : 0", "Errors       : 0"}));
  // The time line comes last, and SummaryLines leaves it out because its value changes from run to
  // run.
  EXPECT_TRUE(Lines(run.out).back().starts_with("Time         : ")) << run.out;
}

// Status 1 means a virus was found. No removal is asked for, so each infected line ends in
// not_removed or non_removable. The expected order shows a folder's own files before its
// subfolders: in word/, macro6.doc and macro97.doc come ahead of archive/keep.doc.
TEST(ZurnProgram, ScanListsEveryFileInWalkOrderByItsHostPath) {
  TempDir dir;
  WriteSamples(dir);
  const auto before = FileSizes(dir.path());
  const ProgramRun run = RunProgram(Zurn(), {"--full-report", dir.path()});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string d = dir.path();
  // Files by content, in byte order of their names; notes.doc (text) is no document.
  const std::vector<std::string> expected = {
      d + "/accounts.xls\tinfected\tTest.XL97.Mod\tnot_removed",
      d + "/clean_letter.doc\tclean\t-\t-",
      d + "/excel/budget95.xls\tinfected\tTest.XL5.Mod\tnot_removed",
      d + "/excel/names95.xls\tinfected\tTest.Book.Nm\tnon_removable",
      d + "/word/macro6.doc\tinfected\tTest.Word6.A\tnot_removed",
      d + "/word/macro97.doc\tinfected\tTest.W97.Macro\tnot_removed",
      d + "/word/archive/keep.doc\tinfected\tTestNR.X!Keep\tnon_removable",
  };
  EXPECT_EQ(FileLines(run.out), expected);
  EXPECT_EQ(SummaryLines(run.out),
            (std::vector<std::string>{"Viruses found and NOT completely removed!", "Files scanned: 7",
                                      "Looked at    : 8", "Infected     : 6", "Virus removed: 0", "Not checked  : 0", "Errors       : 0"}));
  // A scan without --mode remove changes no file size: the map taken before the run equals the one
  // taken after it.
  EXPECT_EQ(FileSizes(dir.path()), before);
}

TEST(ZurnProgram, SameNameInTwoFoldersAndControlCharactersInNames) {
  TempDir dir;
  // macro6.doc and the clean documents are kept. Two copies both named report.doc sit in different
  // folders with different verdicts, so each result must be tied to its full path and not to the
  // bare name.
  WriteSamples(dir, [](const SampleDocument& d) { return d.path == "word/macro6.doc" || d.virus.empty(); });
  fs::create_directories(dir / "projectA");
  fs::create_directories(dir / "projectB");
  fs::copy_file(dir / "word/macro6.doc", dir / "projectA/report.doc");
  fs::copy_file(dir / "clean_letter.doc", dir / "projectB/report.doc");
  // A name that would fake a line of its own, and one with a tab and a backslash.
  fs::copy_file(dir / "word/macro6.doc", dir / "x.doc\nfake.doc\tclean\t-\t-");
  fs::copy_file(dir / "word/macro6.doc", dir / "tab\there\\.doc");
  const ProgramRun run = RunProgram(Zurn(), {"--full-report", dir / "projectA", dir / "projectB",
                                             dir / "x.doc\nfake.doc\tclean\t-\t-", dir / "tab\there\\.doc"});
  EXPECT_EQ(run.status, 1) << run.err;
  // A newline becomes \x0A, a tab \x09, and a backslash is doubled. The name built to fake a line
  // therefore yields one line whose first column is the escaped name, followed by its real verdict
  // (infected), not the faked clean.
  EXPECT_EQ(FileLines(run.out), (std::vector<std::string>{
                                    dir / "projectA/report.doc\tinfected\tTest.Word6.A\tnot_removed",
                                    dir / "projectB/report.doc\tclean\t-\t-",
                                    dir / "x.doc\\x0Afake.doc\\x09clean\\x09-\\x09-\tinfected\tTest.Word6.A\tnot_removed",
                                    dir / "tab\\x09here\\\\.doc\tinfected\tTest.Word6.A\tnot_removed",
                                }));
  // A backslash in a host name is only a character: the file is opened by its
  // real name relative to its folder, never through the DOS view.
  EXPECT_EQ(run.err, "");
}

TEST(ZurnProgram, QuietPrintsOnlyInfectedFilesAndErrors) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.path.starts_with("excel/") || d.virus.empty(); });
  // dir/absent is a target that does not exist. With --quiet, clean_letter.doc gets no line even
  // under --full-report, while the missing target still gets its error on standard error. The
  // viruses found keep the status at 1 rather than 2.
  const ProgramRun run = RunProgram(Zurn(), {"--quiet", "--full-report", dir.path(), dir / "absent"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                dir / "excel/budget95.xls\tinfected\tTest.XL5.Mod\tnot_removed",
                                dir / "excel/names95.xls\tinfected\tTest.Book.Nm\tnon_removable",
                            }));
  EXPECT_EQ(run.err, "zurn: " + dir / "absent" + ": no such file or directory\n");
}

TEST(ZurnProgram, RemoveModeCuresInPlaceAndASecondScanIsClean) {
  TempDir dir;
  // Only removable samples are written, so every infected file can be cured and the summary can
  // report complete removal.
  WriteSamples(dir, [](const SampleDocument& d) { return d.removable; });
  const auto before = FileSizes(dir.path());
  const std::string original = ReadFile(dir / "accounts.xls");

  const ProgramRun cure = RunProgram(Zurn(), {"--mode", "remove", dir.path()});
  EXPECT_EQ(cure.status, 1) << cure.err;
  const auto lines = FileLines(cure.out);
  // accounts.xls must be reported removed exactly once, and four lines in all must end in removed.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), dir / "accounts.xls\tinfected\tTest.XL97.Mod\tremoved"), 1)
      << cure.out;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("\tremoved"); }),
            4) << cure.out;
  EXPECT_EQ(SummaryLines(cure.out).front(), "Viruses found and completely removed.");
  // The cure changes the file's bytes, while the size map below shows that no file grew or shrank:
  // the virus is removed in place.
  EXPECT_NE(ReadFile(dir / "accounts.xls"), original);
  EXPECT_EQ(FileSizes(dir.path()), before);

  // A plain scan of the cured tree must find nothing and exit with status 0.
  const ProgramRun again = RunProgram(Zurn(), {dir.path()});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(SummaryLines(again.out).front(), "No viruses found in checked files.");
}

TEST(ZurnProgram, ErrorsExitTwo) {
  TempDir dir;
  WriteSamples(dir);
  const std::string badDatabase = dir / "BAD.OXD";
  std::ofstream(badDatabase) << "not a database";
  // Databases that load but must not be used, and one cut short.
  const std::string emptyDatabase = dir / "EMPTY.OXD";
  // A valid image with no records, built by the same writer: it loads, but an empty virus table
  // must still be refused.
  WriteBytes(emptyDatabase, BuildDatabaseImage({}));
  const std::vector<VirusRecord> records = {MakeRecord(SeededSignature(1), "Test.One")};
  std::vector<uint8_t> image = BuildDatabaseImage(records);
  const std::string shortDatabase = dir / "SHORT.OXD";
  // The image is cut by one byte, so the header's count of one record is no longer backed by the
  // data, which gives the expected "too short: 1 records promised".
  WriteBytes(shortDatabase, {image.begin(), image.end() - 1});
  image.back() ^= 0x01;  // a padding byte that no longer descrambles to zero
  const std::string otherKeysDatabase = dir / "OTHER.OXD";
  // The altered image keeps its full length, so only the scrambling check can reject it.
  WriteBytes(otherKeysDatabase, image);
  // The report and log paths lie inside folders that do not exist, so opening them fails with "No
  // such file or directory".
  const std::string noFolder = dir / "no/such/folder/out.log";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string errorText;  // in standard error
  } cases[] = {
      {"unknown mode", {"--mode", "wipe", dir.path()}, "wipe"},
      {"unknown option", {"--frobnicate", dir.path()}, "frobnicate"},
      {"no target", {}, "PATH"},
      {"invalid mask", {"--mask", "*.DOC *.XLS", dir.path()}, "The filename mask is invalid."},
      {"missing database", {"--database", dir / "none.oxd", dir.path()},
       dir / "none.oxd: can not load the virus database: No such file or directory"},
      {"unloadable database", {"--database", badDatabase, dir.path()},
       badDatabase + ": can not load the virus database: too short"},
      {"empty database", {"--database", emptyDatabase, dir.path()}, "empty virus table"},
      {"short database", {"--database", shortDatabase, dir.path()}, "too short: 1 records promised"},
      {"scrambled with other keys", {"--database", otherKeysDatabase, dir.path()}, "wrong scrambling"},
      {"report cannot be created", {"--report", noFolder, dir.path()},
       noFolder + ": can not open the report file: No such file or directory"},
      {"log cannot be created", {"--log", noFolder, dir.path()},
       noFolder + ": can not open the log file: No such file or directory"},
      {"list cannot be read", {"--files-from", dir.path()}, dir.path() + ": Is a directory"},
      {"ask without a terminal", {"--mode", "ask", dir.path()}, "needs a terminal"},
  };
  // The sizes are taken after the database files are written, so the final comparison checks only
  // what the runs themselves did.
  const auto before = FileSizes(dir.path());
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    // Every case must fail before any scan. Each must exit with status 2, end its message on
    // standard error with a newline, and print no summary.
    EXPECT_EQ(run.status, 2) << c.what << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(c.errorText), std::string::npos) << c.what << ": " << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << c.what;
    EXPECT_EQ(run.out.find("Files scanned"), std::string::npos) << c.what << ": nothing is scanned";
  }
  EXPECT_EQ(FileSizes(dir.path()), before);
}

// Targets are checked one after another, and one summary covers them all. A missing target makes
// the status 2 unless a virus is found, as with the whole tree (status 1). In the last case excel/
// gives two infected files and word/archive one, and notes.doc, named directly, is scanned too: 4
// scanned, 3 infected.
TEST(ZurnProgram, EveryExistingTargetIsCheckedAndTheSummaryCoversThemAll) {
  TempDir dir;
  WriteSamples(dir);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* scanned;
    const char* infected;
  } cases[] = {
      {{dir / "absent"}, 2, "Files scanned: 0", "Infected     : 0"},
      {{dir / "absent", dir.path()}, 1, "Files scanned: 7", "Infected     : 6"},
      {{dir / "absent", dir / "clean_letter.doc"}, 2, "Files scanned: 1", "Infected     : 0"},
      {{dir / "excel", dir / "word/archive", dir / "notes.doc"}, 1, "Files scanned: 4", "Infected     : 3"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.scanned), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.infected), std::string::npos) << run.out;
    // The message about the missing target must appear exactly when a case names it first.
    EXPECT_EQ(run.err.find("absent") != std::string::npos, c.args[0].ends_with("absent")) << run.err;
  }
}

TEST(ZurnProgram, FilesFromChecksExactlyTheListedFiles) {
  TempDir dir;
  WriteSamples(dir);
  // Names the default masks skip, and one that only a NUL-separated list can carry.
  fs::copy_file(dir / "word/macro6.doc", dir / "macro6.bin");
  fs::copy_file(dir / "word/macro6.doc", dir / "two\nlines.doc");
  const std::string listFile = dir / "batch.txt";
  // The list ends with an empty line, and the first case expects no error for it, so an empty
  // entry in a newline-separated list is passed over. That case scans macro6.bin (infected) and
  // notes.doc: 2 files, status 1.
  std::ofstream(listFile) << dir / "macro6.bin" << '\n' << dir / "notes.doc" << "\n\n";
  const std::string nulList = dir / "two\nlines.doc" + std::string(1, '\0') + dir / "clean_letter.doc" + '\0';
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
    const char* scanned;  // in standard output; nullptr: no scan at all
    const char* error;    // in standard error; nullptr: none
  } cases[] = {
      {"list file", {"--files-from", listFile}, "", 1, "Files scanned: 2", nullptr},
      {"standard input", {"--files-from", "-"}, dir / "clean_letter.doc" + "\n", 0, "Files scanned: 1", nullptr},
      {"NUL-separated", {"-0", "--files-from", "-"}, nulList, 1, "Files scanned: 2", nullptr},
      {"newline in a newline list", {"--files-from", "-"}, nulList, 2, "Files scanned: 0", "no such file"},
      {"missing entry", {"--files-from", "-"}, dir / "gone.doc\n" + dir / "notes.doc", 2, "Files scanned: 1",
       "gone.doc: no such file or directory"},
      {"directory entry", {"--files-from", "-"}, dir / "word\n", 2, "Files scanned: 0", "is a directory"},
      {"over-long entry", {"--files-from", "-"}, "\n" + std::string(20000, 'a') + "\n" + dir / "clean_letter.doc", 2,
       "Files scanned: 1", "zurn: standard input: entry 2: longer than 16384 bytes, not a path\n"},
      {"with a target", {"--files-from", listFile, dir / "excel"}, "", 1, "Files scanned: 4", nullptr},
      {"missing list", {"--files-from", dir / "nolist"}, "", 2, nullptr, "nolist"},
      // Opens, then fails to read (EIO at address 0): said and counted after the target was checked.
      {"list that fails while read", {"--files-from", "/proc/self/mem", dir / "notes.doc"}, "", 2,
       "Files scanned: 1", "zurn: /proc/self/mem: Input/output error\n"},
  };
  // Read as newline-separated, nulList splits at the newline inside its first name, so no entry
  // names an existing file: 0 scanned, status 2. In the over-long case the leading empty line
  // counts as entry 1, so the long entry is entry 2. "with a target" adds the list's two files to
  // excel/'s two, making 4.
  for (const Case& c : cases) {
    const ProgramRun run = RunProgramWithInput(Zurn(), c.args, c.input);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
    // A null `scanned` means the run must stop before scanning, so no summary may appear at all. A
    // null `error` means standard error must stay empty.
    if (c.scanned != nullptr) {
      EXPECT_NE(run.out.find(c.scanned), std::string::npos) << c.what << "\n" << run.out;
    } else {
      EXPECT_EQ(run.out.find("Files scanned"), std::string::npos) << c.what << "\n" << run.out;
    }
    if (c.error != nullptr) {
      EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << "\n" << run.err;
    } else {
      EXPECT_EQ(run.err, "") << c.what;
    }
  }
}

TEST(ZurnProgram, ListTargetsGivesWhatARunWouldCheckInItsOrder) {
  TempDir dir;
  WriteSamples(dir);
  // The walk checks neither the FIFO nor the link, and reports each of them as not checked, which
  // is why the listing below exits with status 2.
  ASSERT_EQ(mkfifo((dir / "pipe.xls").c_str(), 0600), 0);
  fs::create_symlink(dir / "notes.doc", dir / "link.doc");
  // The files a run checks, in its order, and its not-checked messages.
  const ProgramRun checked = RunProgram(Zurn(), {"--full-report", "--jobs", "1", dir.path()});
  std::vector<std::string> expected;
  // The path is the first tab-separated column of each file line; these paths, in order, are what
  // --list-targets must print.
  for (const std::string& line : FileLines(checked.out)) expected.push_back(line.substr(0, line.find('\t')));
  ASSERT_GT(expected.size(), 5u);

  const ProgramRun listed = RunProgram(Zurn(), {"--list-targets", dir.path()});
  EXPECT_EQ(listed.status, 2) << listed.err;  // the link and the FIFO are not checked
  EXPECT_EQ(Lines(listed.out), expected);
  // The not-checked messages on standard error must match those of the checking run exactly.
  EXPECT_EQ(listed.err, checked.err);

  // NUL-ended, with the not-checked records and the summary as entries of the list.
  const ProgramRun json = RunProgram(Zurn(), {"--list-targets", "-0", "--json", dir.path()});
  std::vector<std::string> targets, records;
  // Entries are split at NUL. An entry starting with '{' is a JSON record, and any other entry is
  // a path to check.
  for (const std::string& entry : SplitFileList(json.out, '\0')) {
    (entry.starts_with("{") ? records : targets).push_back(entry);
  }
  EXPECT_EQ(targets, expected);
  ASSERT_EQ(records.size(), 3u) << json.out;
  EXPECT_NE(records[0].find("\"path\": \"" + dir / "link.doc" + "\", \"result\": \"not_checked\""),
            std::string::npos) << records[0];
  EXPECT_NE(records[1].find("\"path\": \"" + dir / "pipe.xls" + "\", \"result\": \"not_checked\""),
            std::string::npos) << records[1];
  // A listing checks nothing, so its summary counts no scanned files, only the two not-checked
  // entries.
  EXPECT_TRUE(records[2].starts_with("{\"record\": \"summary\", \"scanned\": 0, \"infected\": 0, \"removed\": 0, "
                                     "\"not_checked\": 2, \"errors\": 0,")) << records[2];

  // The list read back checks exactly what the walk checked; a named file is listed as it is.
  std::string list;
  for (const std::string& target : targets) list += target + '\0';
  // --full-report gives clean files a line too, so the two outputs can be compared line for line.
  const ProgramRun again = RunProgramWithInput(Zurn(), {"--full-report", "-0", "--files-from", "-"}, list);
  EXPECT_EQ(FileLines(again.out), FileLines(checked.out));
  const ProgramRun named = RunProgram(Zurn(), {"--list-targets", dir / "notes.doc", dir / "absent.doc"});
  EXPECT_EQ(named.out, dir / "notes.doc" + "\n");
  // The status is 2 because absent.doc does not exist, even though notes.doc is listed.
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.err.find("absent.doc: no such file or directory"), std::string::npos) << named.err;
}

TEST(ZurnProgram, AnUntypedListingLeavesTheTypingToTheRunThatChecksTheList) {
  TempDir dir;
  WriteSamples(dir);
  // A plain text file, which a typed listing leaves out and an untyped one keeps.
  std::ofstream(dir / "readme.txt") << "no document";
  // One job keeps the record order fixed. The output holds the start record, the file records and
  // the summary.
  const ProgramRun scan = RunProgram(Zurn(), {"--json", "--full-report", "--jobs", "1", dir.path()});
  const std::vector<std::string> scanned = Lines(scan.out);
  ASSERT_GT(scanned.size(), 3u);

  // Every file, opened or not: the text file too, which a typed listing leaves out.
  const ProgramRun typed = RunProgram(Zurn(), {"--list-targets", "-0", dir.path()});
  const ProgramRun untyped = RunProgram(Zurn(), {"--list-targets", "-0", "--by-content", dir.path()});
  EXPECT_EQ(untyped.status, 0) << untyped.err;
  EXPECT_EQ(typed.out.find(dir / "readme.txt"), std::string::npos);
  EXPECT_NE(untyped.out.find(dir / "readme.txt" + '\0'), std::string::npos);
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (e.is_regular_file()) files.push_back(e.path().string());
  }
  std::vector<std::string> listed = SplitFileList(untyped.out, '\0');
  std::sort(files.begin(), files.end());
  std::sort(listed.begin(), listed.end());
  // Sorting both sides makes the check independent of walk order: the untyped listing must name
  // every regular file under dir, no more and no less.
  EXPECT_EQ(listed, files);

  // Checked by content, the list gives the folder scan's records and counts,
  // its batch end the files looked at.
  const ProgramRun checked = RunProgramWithInput(
      Zurn(), {"--json", "--full-report", "--jobs", "1", "--by-content", "-0", "--batch-marks", "--files-from", "-"},
      untyped.out + '\0');
  EXPECT_EQ(checked.status, scan.status) << checked.err;
  const std::vector<std::string> lines = Lines(checked.out);
  // The list run must equal the folder scan plus that one batch_end. Index 0 is the start record
  // and the last line the summary; the loop leaves both out and compares every record in between.
  ASSERT_EQ(lines.size(), scanned.size() + 1) << checked.out;
  for (size_t i = 1; i + 1 < scanned.size(); ++i) EXPECT_EQ(lines[i], scanned[i]);
  const std::string& batchEnd = lines[lines.size() - 2];
  EXPECT_TRUE(batchEnd.starts_with("{\"record\": \"batch_end\"")) << batchEnd;
  // lookedAt runs from "looked_at" to the end of the folder scan's summary. The batch end must
  // contain it up to its '}', and the list run's summary must contain the whole tail, so both
  // count the same files looked at.
  const std::string lookedAt = scanned.back().substr(scanned.back().find("\"looked_at\""));
  EXPECT_NE(batchEnd.find(lookedAt.substr(0, lookedAt.find('}'))), std::string::npos) << batchEnd << "\n" << lookedAt;
  EXPECT_NE(lines.back().find(lookedAt), std::string::npos) << lines.back();
}

TEST(ZurnProgram, BatchMarksEndEachBatchWithItsCounts) {
  TempDir dir;
  WriteSamples(dir);
  // The entries are notes.doc, gone.doc, an empty entry, accounts.xls, then two empty entries.
  // Each empty entry closes a batch: batch 1 holds notes.doc (scanned) and gone.doc (1 error),
  // batch 2 holds accounts.xls (infected), and batch 3 is empty but still gets a record with all
  // counts at zero.
  const std::string input = dir / "notes.doc" + '\0' + dir / "gone.doc" + std::string(2, '\0') +
                            dir / "accounts.xls" + std::string(3, '\0');
  const ProgramRun run =
      RunProgramWithInput(Zurn(), {"--json", "--full-report", "-0", "--batch-marks", "--files-from", "-"}, input);
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<std::string> kinds;
  // Each record is cut to its first field, the record kind, except batch_end records, which are
  // kept whole so their counts are compared. gone.doc gets no file record; it shows only as the
  // error count of batch 1.
  for (const std::string& line : Lines(run.out)) {
    kinds.push_back(line.substr(0, line.find(',')));
    if (line.starts_with("{\"record\": \"batch_end\"")) kinds.back() = line;
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{
                       "{\"record\": \"start\"",
                       "{\"record\": \"file\"",
                       "{\"record\": \"batch_end\", \"batch\": 1, \"scanned\": 1, \"infected\": 0, \"removed\": 0, "
                       "\"not_checked\": 0, \"errors\": 1}",
                       "{\"record\": \"file\"",
                       "{\"record\": \"batch_end\", \"batch\": 2, \"scanned\": 1, \"infected\": 1, \"removed\": 0, "
                       "\"not_checked\": 0, \"errors\": 0}",
                       "{\"record\": \"batch_end\", \"batch\": 3, \"scanned\": 0, \"infected\": 0, \"removed\": 0, "
                       "\"not_checked\": 0, \"errors\": 0}",
                       "{\"record\": \"summary\"",
                   }));
  // Without the JSON lines or a list there is nothing to mark.
  for (const auto& args : {std::vector<std::string>{"--batch-marks", "--files-from", "-"},
                           std::vector<std::string>{"--batch-marks", "--json", dir.path()}}) {
    // Each argument set lacks one of the two options the marks need, so the run must be refused
    // with the same message and status 2.
    const ProgramRun refused = RunProgramWithInput(Zurn(), args, "");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "zurn: --batch-marks needs --json and --files-from\n");
  }
}

TEST(ZurnProgram, JsonLinesParseAndCarryTheOutcome) {
  TempDir dir;
  WriteSamples(dir);
  // Two names that differ only in how the same letter is encoded: Latin-1 and UTF-8.
  fs::create_directories(dir / "names");
  // The first copy's name ends with the single byte E9 and the second's with the two bytes C3 A9,
  // so the two are distinct names on disk.
  fs::copy_file(dir / "word/macro6.doc", dir / "names/latin1-\xE9.doc");
  fs::copy_file(dir / "clean_letter.doc", dir / "names/latin1-\xC3\xA9.doc");
  // --mode remove makes the file records carry their removal actions.
  const ProgramRun run = RunProgram(Zurn(), {"--json", "--full-report", "--mode", "remove", dir.path()});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string jsonPath = dir / "out.json";
  std::ofstream(jsonPath) << run.out;
  // An independent parser reads every line; the path's exact bytes come back
  // by os.fsencode and name an existing file.
  const std::string script =
      "import json,os,sys\n"
      "root=os.fsencode(sys.argv[2])\n"
      "for line in open(sys.argv[1]):\n"
      "  o=json.loads(line)\n"
      "  if o['record']=='start':\n"
      "    print('start',o['schema'],o['program'],o['version'],os.path.basename(o['database']['path']),\n"
      "          o['database']['records'],o['mode'])\n"
      "  elif o['record']=='summary':\n"
      "    print('summary',o['scanned'],o['infected'],o['removed'],o['errors'],o['interrupted'],\n"
      "          type(o['elapsed_seconds']).__name__)\n"
      "  else:\n"
      "    p=os.fsencode(o['path'])\n"
      "    assert os.path.isfile(p), p\n"
      "    print(repr(os.path.relpath(p,root)),o['result'],o['virus'],o['action'])\n";
  // The script takes the JSON output file and the tree root as its two arguments. A line that
  // fails to parse, or a path that names no file, makes it exit nonzero, and the raw output is
  // then shown.
  const ProgramRun parsed = RunProgram("/usr/bin/python3", {"-c", script, jsonPath, dir.path()});
  ASSERT_EQ(parsed.status, 0) << parsed.err << run.out;
  // Summary "9 7 5 0": the seven samples plus the two new names are scanned, and the infected copy
  // in names/ raises infected from six to seven. Five files are removed and the two non_removable
  // ones stay. Names sort by bytes, so the name with C3 A9 comes before the one with E9.
  EXPECT_EQ(Lines(parsed.out), (std::vector<std::string>{
                                   "start 1 zurn " ZURN_VERSION " PXDRV1.OXD 8 remove",
                                   "b'accounts.xls' infected Test.XL97.Mod removed",
                                   "b'clean_letter.doc' clean None None",
                                   "b'excel/budget95.xls' infected Test.XL5.Mod removed",
                                   "b'excel/names95.xls' infected Test.Book.Nm non_removable",
                                   "b'names/latin1-\\xc3\\xa9.doc' clean None None",
                                   "b'names/latin1-\\xe9.doc' infected Test.Word6.A removed",
                                   "b'word/macro6.doc' infected Test.Word6.A removed",
                                   "b'word/macro97.doc' infected Test.W97.Macro removed",
                                   "b'word/archive/keep.doc' infected TestNR.X!Keep non_removable",
                                   "summary 9 7 5 0 False float",
                               }));
}

TEST(ZurnProgram, OwnMaskAndNamedFilesChooseWhatIsChecked) {
  TempDir dir;
  WriteSamples(dir);
  fs::copy_file(dir / "word/macro6.doc", dir / "macro6.bin");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* scanned;
  } cases[] = {
      {{"--mask", "*.XLS", dir.path()}, 1, "Files scanned: 3"},
      {{"--mask", "CLEAN*.*", dir.path()}, 0, "Files scanned: 1"},
      {{"--mask", "*.BIN", dir.path()}, 1, "Files scanned: 1"},  // the default masks skip it
      {{dir.path()}, 1, "Files scanned: 8"},
      {{dir / "macro6.bin", dir / "notes.doc"}, 1, "Files scanned: 2"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_NE(run.out.find(c.scanned), std::string::npos) << c.args[0] << "\n" << run.out;
  }
}

TEST(ZurnProgram, NamedFileThatCannotBeOpenedIsAnErrorNotAClean) {
  TempDir dir;
  WriteSamples(dir);
  // Held with an exclusive lock by another process, as by a program editing it.
  const std::string locked = dir / "clean_letter.doc";
  const int fd = open(locked.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes a lock that is already held fail the test at once instead of blocking it. The
  // lock stays held for all the runs below.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  struct Case {
    std::vector<std::string> args;
    int status;  // a virus found outranks the error
  } cases[] = {
      {{locked}, 2},
      {{locked, dir / "notes.doc"}, 2},
      {{locked, dir / "word/macro6.doc"}, 1},
  };
  // Each case must report the locked file as not checked. Only a virus found in another file lifts
  // the status from 2 to 1.
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    EXPECT_EQ(run.status, c.status) << c.args.size() << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(locked + ": not checked: locked by another process"), std::string::npos) << run.err;
  }
  // Closing the descriptor releases the exclusive lock once all runs are done.
  close(fd);
}

TEST(ZurnProgram, ReportFileHoldsTheRun) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.path.starts_with("excel/"); });
  const std::string report = dir / "scan.log";
  // These old contents must be gone afterwards: the report replaces the file, unlike the log,
  // which is appended to.
  std::ofstream(report) << "old contents\n";
  const ProgramRun run = RunProgram(Zurn(), {"--report", report, dir.path()});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string text = ReadFile(report);
  EXPECT_EQ(text.find("old contents"), std::string::npos);
  EXPECT_NE(text.find("Path of checking: "), std::string::npos) << text;
  // In the report, file names are upper case and followed by the virus name in quotes.
  EXPECT_NE(text.find("BUDGET95.XLS - VIRUS \"Test.XL5.Mod\" FOUND !"), std::string::npos) << text;
  EXPECT_NE(text.find("NAMES95.XLS - VIRUS \"Test.Book.Nm\" FOUND !"), std::string::npos) << text;
  EXPECT_NE(text.find("VIRUSES FOUND !"), std::string::npos) << text;
  EXPECT_NE(text.find("Infected     : 2"), std::string::npos) << text;
}

TEST(ZurnProgram, LogHoldsTheLinesAsUtf8) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.path.starts_with("excel/") || d.virus.empty(); });
  // The log must show this copy's Latin-1 byte escaped as \xE9, while standard output keeps the
  // raw byte.
  fs::copy_file(dir / "excel/budget95.xls", dir / "latin1-\xE9.xls");
  const std::string log = dir / "run.log";
  std::ofstream(log) << "old contents\n";
  const ProgramRun run = RunProgram(Zurn(), {"--log", log, "--full-report", dir.path(), dir / "absent"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string text = ReadFile(log);
  // Lines in the log end in a bare LF, never CR LF.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n"));
  const std::string d = dir.path();
  std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("Time         : ")) << text;
  lines.pop_back();
  // Appended to what was there, behind a header of the run.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "old contents");
  EXPECT_TRUE(lines[1].starts_with("==== zurn " ZURN_VERSION " run started ")) << lines[1];
  // The command line is rebuilt from the program path and each argument, joined by single spaces.
  EXPECT_EQ(lines[2], "Command line : " + Zurn() + " --log " + log + " --full-report " + d + " " + d + "/absent");
  EXPECT_EQ(lines[3], "Database     : " + BinDir() + "/PXDRV1.OXD (8 records)");
  lines.erase(lines.begin(), lines.begin() + 4);
  // Files scanned 4 counts clean_letter.doc, the Latin-1 copy and the two excel files; Looked at 6
  // adds notes.doc and run.log. The root's own files come before excel/, and the missing target's
  // error is logged after the file lines and before the summary.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       d + "/clean_letter.doc\tclean\t-\t-",
                       d + "/latin1-\\xE9.xls\tinfected\tTest.XL5.Mod\tnot_removed",
                       d + "/excel/budget95.xls\tinfected\tTest.XL5.Mod\tnot_removed",
                       d + "/excel/names95.xls\tinfected\tTest.Book.Nm\tnon_removable",
                       "zurn: " + d + "/absent: no such file or directory",
                       "Viruses found and NOT completely removed!",
                       "Files scanned: 4",
                       "Looked at    : 6",  // the log itself lies in the folder too
                       "Infected     : 3",
                       "Virus removed: 0",
                       "Not checked  : 0",
                       "Errors       : 1",
                   }));
  // Standard output keeps the name's exact bytes.
  EXPECT_NE(run.out.find(d + "/latin1-\xE9.xls\tinfected"), std::string::npos) << run.out;
}

TEST(ZurnProgram, ReportOrLogThatCannotBeWrittenIsAnErrorAndTheScanGoesOn) {
  // /dev/full opens and refuses every write: the failure shows at the first
  // flush, or only when the file is closed.
  TempDir clean;
  WriteSamples(clean, [](const SampleDocument& d) { return d.virus.empty(); });
  TempDir infected;
  WriteSamples(infected);
  // Standard error must equal these lines exactly, so each failing file is said once. In the
  // summary each failing report or log adds one to Errors: 1 for one failing file, 2 when both
  // fail.
  const std::string reportFailed = "zurn: /dev/full: can not write the report file: No space left on device\n";
  const std::string logFailed = "zurn: /dev/full: can not write the log file: No space left on device\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::string> shown;  // in standard output
  } cases[] = {
      {{"--log", "/dev/full", clean.path()}, 2, logFailed, {"Files scanned: 1\n", "Errors       : 1\n"}},
      {{"--report", "/dev/full", clean.path()}, 2, reportFailed, {"Files scanned: 1\n", "Errors       : 1\n"}},
      {{"--report", "/dev/full", "--json", clean.path()}, 2, reportFailed, {"\"scanned\": 1,", "\"errors\": 1,"}},
      // A virus found still decides the status; the results are all shown.
      {{"--report", "/dev/full", "--log", "/dev/full", infected.path()},
       1,
       reportFailed + logFailed,
       {"Files scanned: 7\n", "Infected     : 6\n", "Errors       : 2\n", "budget95.xls\tinfected"}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1] << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, c.err) << "said once each";
    for (const std::string& text : c.shown) EXPECT_NE(run.out.find(text), std::string::npos) << text << run.out;
  }
}

// True once `pid` catches SIGINT, i.e. has installed its handler.
bool CatchesInterrupt(pid_t pid) {
  // SigCgt is a hex mask of caught signals in which bit n-1 stands for signal n; for SIGINT (2)
  // that is bit 1, mask 0x2. The function returns false when the file cannot be read, for instance
  // once the process is gone.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
  }
  return false;
}

// The number after `key` in the /proc file `name` of `pid`; 0 when there is none.
uint64_t ProcValue(pid_t pid, const std::string& name, const std::string& key) {
  // std::stoull skips the blanks after the key and stops at the first non-digit, so a line "VmHWM:
  // 1234 kB" gives 1234. When the file cannot be opened the loop does not run, and the result is
  // 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key)) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

// zurn running with `args`, its standard input `input` (a pipe the test
// writes to when empty), standard output and error going to files in `dir`.
struct RunningZurn {
  pid_t pid = -1;
  int feed = -1;  // the write end of the input pipe
  std::string outPath;
  std::string errPath;

  RunningZurn(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "")
      : outPath(dir / "out"), errPath(dir / "err") {
    // A pipe is made only when no input file is given. If pipe fails, pid and feed stay -1, and
    // the callers' checks on them fail.
    int pipeEnds[2] = {-1, -1};
    if (input.empty() && pipe(pipeEnds) != 0) return;
    pid = fork();
    if (pid == 0) {
      const int in = input.empty() ? pipeEnds[0] : open(input.c_str(), O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // The opened descriptors are duplicated onto 0, 1 and 2. The child then closes the pipe's
      // write end, so zurn sees the end of its input once the test closes feed.
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (input.empty()) close(pipeEnds[1]);
      const std::string program = Zurn();
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    // The parent keeps only the write end, as feed; the child holds the read end.
    if (input.empty()) {
      close(pipeEnds[0]);
      feed = pipeEnds[1];
    }
  }
  // One that did not end is killed: a test that fails must not leave it running.
  ~RunningZurn() {
    // Closing feed first gives zurn the end of its input.
    if (feed >= 0) close(feed);
    // Interrupt sets exited after waitpid has reaped the child, and a reaped pid is not killed
    // again.
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Waits (up to a minute) for `ready`; true when it came.
  template <typename Ready>
  bool WaitFor(Ready ready) const {
    // 6000 tries 10 ms apart: about 60 seconds.
    for (int i = 0; i < 6000; ++i) {
      if (ready()) return true;
      usleep(10000);
    }
    return false;
  }
  // The exit status after Ctrl-C; -1 when it did not exit by itself.
  int Interrupt() {
    // Waiting for the handler prevents SIGINT from killing zurn by its default action, which would
    // show as no normal exit. zurn is then polled with WNOHANG until it exits; a death by signal
    // returns -1.
    if (!WaitFor([&] { return CatchesInterrupt(pid); })) return -1;
    kill(pid, SIGINT);
    int raw = 0;
    if (!WaitFor([&] { return waitpid(pid, &raw, WNOHANG) == pid; })) return -1;
    exited = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

 private:
  bool exited = false;
};

TEST(ZurnProgram, ListedFilesAreCheckedAsTheListComesAndCtrlCEndsTheWait) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.virus.empty(); });
  // One by one, and on workers that hold files until a batch of them is full.
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    TempDir outputs;  // no output of the run before to be read by mistake
    // No input file is given, so the constructor makes the pipe. The list stays open as long as
    // feed is not closed.
    RunningZurn zurn(outputs, {"--full-report", "--jobs", jobs, "--files-from", "-"});
    ASSERT_GE(zurn.feed, 0);
    const std::string first = dir / "clean_letter.doc\n";
    // The entry ends in a newline, so it is complete and can be checked before any more input
    // arrives.
    ASSERT_EQ(write(zurn.feed, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The first file is checked and shown while the producer keeps the list open...
    EXPECT_TRUE(
        zurn.WaitFor([&] { return ReadFile(zurn.outPath).find("clean_letter.doc\tclean") != std::string::npos; }))
        << ReadFile(zurn.errPath);
    // ...and Ctrl-C ends the wait for the next entry.
    EXPECT_EQ(zurn.Interrupt(), 130);
    const std::string out = ReadFile(zurn.outPath);
    // The interrupted run still prints its message and a summary that counts the one file it
    // checked.
    EXPECT_NE(out.find("Scanning interrupted by user!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Files scanned: 1\n"), std::string::npos) << out;
  }
}

TEST(ZurnProgram, AnEndlessListKeepsMemoryBoundedUntilCtrlC) {
  // /dev/zero is an endless run of empty entries with -0, and one endless
  // entry without it: neither may be gathered in memory.
  constexpr uint64_t kListBytes = 256ull << 20;
  // 128 << 10 is 131072 KiB, i.e. 128 MiB; VmHWM is given in kB.
  constexpr uint64_t kPeakKiB = 128ull << 10;  // far below the list, room for a sanitizer's own
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-0", "--files-from", "-"}, ""},
      {{"--files-from", "-"}, "zurn: standard input: entry 1: longer than 16384 bytes, not a path\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunningZurn zurn(dir, c.args, "/dev/zero");
    ASSERT_GT(zurn.pid, 0);
    const auto peakKiB = [&] { return ProcValue(zurn.pid, "status", "VmHWM:"); };
    // rchar counts the bytes the process has read so far.
    const auto listRead = [&] { return ProcValue(zurn.pid, "io", "rchar: ") > kListBytes; };
    // The wait ends when the list has been read past 256 MiB or when the peak reaches the limit;
    // the assertion on the next line tells these two apart.
    EXPECT_TRUE(zurn.WaitFor([&] { return listRead() || peakKiB() >= kPeakKiB; }));
    ASSERT_LT(peakKiB(), kPeakKiB) << c.args[0];
    EXPECT_EQ(zurn.Interrupt(), 130) << c.args[0];
    // With -0 each zero byte ends an empty entry, which is no error, so standard error stays
    // empty. Without -0 the single endless entry is refused once, at 16384 bytes.
    EXPECT_EQ(ReadFile(zurn.errPath), c.err);
    // Neither case ever names a file, so nothing is scanned.
    EXPECT_NE(ReadFile(zurn.outPath).find("Files scanned: 0\n"), std::string::npos) << ReadFile(zurn.outPath);
  }
}

TEST(ZurnProgram, ProgressOnATerminalIsRareShortAndClearedBeforeResults) {
  TempDir dir;
  WriteSamples(dir);
  // Enough files for a scan that lasts well beyond one progress interval.
  fs::create_directories(dir / "many/deeper/and/deeper/still");
  // 1500 copies of clean_letter.doc plus the seven samples scanned give the 1507 expected at the
  // end.
  for (int i = 0; i < 1500; ++i) {
    fs::copy_file(dir / "clean_letter.doc", dir / ("many/deeper/and/deeper/still/letter" + std::to_string(i) + ".doc"));
  }
  constexpr int kColumns = 40;
  const TerminalRun run = RunOnTerminal(Zurn(), {dir.path()}, kColumns);
  EXPECT_EQ(run.status, 1) << run.screen;
  // Carriage return, then erase to the end of the line. A progress update is taken to be this
  // sequence followed by '['.
  const std::string clear = "\r\033[K";
  size_t updates = 0;
  for (size_t at = run.screen.find(clear + "["); at != std::string::npos; at = run.screen.find(clear + "[", at + 1)) {
    ++updates;
    // Each update's text, up to the next CR or LF, must fit in the 40-column terminal.
    const size_t end = run.screen.find_first_of("\r\n", at + clear.size());
    EXPECT_LT(end - at - clear.size(), static_cast<size_t>(kColumns)) << run.screen.substr(at, end - at);
  }
  EXPECT_GE(updates, 1u);
  // Updates are capped at ten per second of run time plus two; a 3-second run, for example, allows
  // at most 32.
  EXPECT_LE(updates, static_cast<size_t>(run.seconds * 10) + 2) << run.seconds << " s";
  // No progress text is left on a line that a result or summary line ends.
  for (const std::string& line : Lines(run.screen)) {
    const size_t lastClear = line.rfind(clear);
    // Only the text after a line's last clear stays visible, and it must not be progress text.
    const std::string shown = lastClear == std::string::npos ? line : line.substr(lastClear + clear.size());
    EXPECT_FALSE(shown.starts_with("[")) << line;
  }
  EXPECT_NE(run.screen.find(dir / "word/macro6.doc\tinfected"), std::string::npos);
  EXPECT_NE(run.screen.find("Files scanned: 1507"), std::string::npos);
}

TEST(ZurnProgram, AskModeNamesTheWholePath) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.path == "word/macro6.doc"; });
  fs::create_directories(dir / "projectA");
  // The file is moved into a named folder, under a mixed-case name, so the prompt must carry the
  // whole path as it is.
  fs::rename(dir / "word/macro6.doc", dir / "projectA/Report.doc");
  // The answer n declines the cure, so the file stays not_removed and the status is 1.
  const TerminalRun run = RunOnTerminal(Zurn(), {"--mode", "ask", dir.path()}, 200, "n\n");
  EXPECT_EQ(run.status, 1) << run.screen;
  EXPECT_NE(run.screen.find("In file: " + dir / "projectA/Report.doc  virus found: \"Test.Word6.A\""),
            std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find(dir / "projectA/Report.doc\tinfected\tTest.Word6.A\tnot_removed"), std::string::npos);
}

}  // namespace
}  // namespace zurn::test

namespace zurn::test {
namespace {

// A workbook whose VBA project has the published layout, a module's source
// carrying the shipped test signature of an Excel 97 module virus.
std::vector<uint8_t> PublishedLayoutWorkbook() {
  // The shipped database is loaded to take the exact signature bytes of Test.XL97.Mod, which are
  // then placed inside Sub Auto_Open in Module1's source.
  VirusTable table;
  EXPECT_EQ(LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", table), 0);
  std::vector<uint8_t> source = Text("Attribute VB_Name = \"Module1\"\r\nSub Auto_Open()\r\n");
  for (const auto& r : table.records) {
    if (r.Name() == "Test.XL97.Mod") source.insert(source.end(), r.signature.begin(), r.signature.end());
  }
  const auto end = Text("\r\nEnd Sub\r\n");
  source.insert(source.end(), end.begin(), end.end());
  CompoundBuilder b;
  // The Workbook stream holds only BOF, OBPROJ and EOF records; the VBA project is added as the
  // _VBA_PROJECT_CUR storage.
  b.AddStream("Workbook", BiffStream().Bof().ObProj().Eof().bytes());
  AddPublishedProject(b, "_VBA_PROJECT_CUR", {{"Module1", source}});
  return b.Build();
}

TEST(ZurnProgram, VbaProjectSearchIsOnUnlessTurnedOff) {
  TempDir dir;
  const auto bytes = PublishedLayoutWorkbook();
  const std::string path = dir / "book2003.xls";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));

  // With --no-vba-search the signature in the VBA source goes unseen, so the status is 0.
  const ProgramRun classic = RunProgram(Zurn(), {"--json", "--no-vba-search", dir.path()});
  EXPECT_EQ(classic.status, 0) << classic.out << classic.err;

  const ProgramRun scan = RunProgram(Zurn(), {"--json", dir.path()});
  EXPECT_EQ(scan.status, 1) << scan.err;
  ASSERT_FALSE(Lines(scan.out).empty());
  ASSERT_GE(Lines(scan.out).size(), 2u) << scan.out;  // the start record, then the file
  // Index 1 is the file record, which must name the virus as found in the VBA source.
  EXPECT_NE(Lines(scan.out)[1].find(R"("virus": "Test.XL97.Mod", "action": "not_removed", "found_in": "vba-source")"),
            std::string::npos)
      << scan.out;

  const ProgramRun cure = RunProgram(Zurn(), {"--json", "--mode", "remove", dir.path()});
  EXPECT_EQ(cure.status, 1) << cure.err;
  EXPECT_NE(cure.out.find(R"("action": "removed", "found_in": "vba-source")"), std::string::npos) << cure.out;
  // The cure leaves the file at its original size.
  EXPECT_EQ(fs::file_size(path), bytes.size());
  EXPECT_EQ(RunProgram(Zurn(), {dir.path()}).status, 0) << "a second scan finds it clean";
}

TEST(ZurnProgram, ADocumentTooCostlyToSearchIsNotCheckedNeverClean) {
  TempDir dir;
  const auto bytes = BuildHostileVbaDocument(HostileVbaShape::Filling(1 << 20, HostileVbaKind::MergedChains));
  const std::string path = dir / "merged.xls";
  WriteBytes(path, bytes);
  // The prefix of the record expected for the file. Testing rfind(record, 0) == 0 checks that the
  // line starts with it.
  const std::string record = "{\"record\": \"file\", \"path\": \"" + path +
                             "\", \"result\": \"not_checked\", \"reason\": \"too much VBA project data to search in full\"";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    // One job and three jobs must give the same not-checked result, even with --mode remove.
    const ProgramRun scan = RunProgram(Zurn(), {"--json", "--jobs", jobs, "--mode", "remove", dir.path()});
    EXPECT_EQ(scan.status, 2) << scan.out << scan.err;
    ASSERT_EQ(Lines(scan.out).size(), 3u) << scan.out;  // start, the file, summary
    EXPECT_EQ(Lines(scan.out)[1].rfind(record, 0), 0u) << scan.out;
    // The file counts only as not checked: nothing is scanned, infected or removed.
    EXPECT_NE(scan.out.find(R"("scanned": 0, "infected": 0, "removed": 0, "not_checked": 1)"), std::string::npos)
        << scan.out;
  }
  const ProgramRun text = RunProgram(Zurn(), {dir.path()});
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.err.find(path + ": not checked: too much VBA project data"), std::string::npos) << text.err;
  EXPECT_EQ(RunProgram(Zurn(), {"--no-vba-search", dir.path()}).status, 0) << "the classic checks find it clean";
  // Although --mode remove was asked for, the file's bytes are exactly those written.
  EXPECT_EQ(ReadFile(path), std::string(bytes.begin(), bytes.end())) << "nothing written";
}

}  // namespace
}  // namespace zurn::test
