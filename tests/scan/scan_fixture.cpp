/*
 * Supplies the test doubles behind the scan tests: a document engine that decides every outcome
 * from marker words in the file's bytes, a parser for the names shown in the recording window, and
 * a fixture that maps drives C: and D: onto temporary folders. Scan copies the target into the
 * session's path buffer and hands control to RunScan with the recording window, so each test only
 * writes files, sets options and reads back the window's lines and the session's counters.
 */
#include "tests/scan/scan_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zurn::test {
namespace {

// Returns an empty string when the size is zero or negative or the seek fails; a short or failed
// read trims the string to what was read.
std::string ReadAll(FileIO& file) {
  std::string bytes;
  const int64_t size = file.Size();
  if (size <= 0 || !file.Seek(0)) return bytes;
  bytes.resize(static_cast<size_t>(size));
  const int64_t got = file.Read(bytes.data(), bytes.size());
  bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return bytes;
}

// The order of the tests sets precedence: a file not starting with "DOC" is not compound even if
// it holds "VIRUS", and "PASSWORD" wins over "VIRUS". Example: "DOC CRYPT VIRUS" is infected and
// sets vbaCurFlag.
void FakeCheck(ScanContext& ctx) {
  const std::string bytes = ReadAll(*ctx.file);
  if (bytes.find("SLOW") != std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  ctx.hasVbaOrWorkbook = 0;
  ctx.isWord97 = 0;
  if (!bytes.starts_with("DOC")) {
    ctx.result = CheckResult::NotCompound;
  } else if (bytes.find("PASSWORD") != std::string::npos) {
    ctx.result = CheckResult::PasswordProtected;
  } else if (bytes.find("VIRUS") != std::string::npos || bytes.find("STUCK") != std::string::npos) {
    if (bytes.find("CRYPT") != std::string::npos) ctx.flags->vbaCurFlag = 1;
    ctx.result = CheckResult::Infected;
    std::strcpy(ctx.virusName.data(), "Test.Marker");
  } else {
    ctx.result = CheckResult::Clean;
  }
}

void FakeTemplateClearing(FileFlags& flags, std::string_view) { flags.clearTemplateFlag = 1; }

// Lower-cases the first "VIRUS" in place, so "DOC VIRUS VIRUS" needs two passes to clean. With no
// "VIRUS" left, as in "STUCK", it still reports success without writing; a failed seek or write
// reports RemovalFailed.
RemovalResult FakeRemove(ScanContext& ctx, int16_t) {
  const std::string bytes = ReadAll(*ctx.file);
  const size_t at = bytes.find("VIRUS");
  if (at == std::string::npos) return RemovalResult::MacroRemoved;  // "STUCK": claims success
  if (!ctx.file->Seek(at) || ctx.file->Write("v", 1) != 1) return RemovalResult::RemovalFailed;
  return RemovalResult::MacroRemoved;
}

RemovalResult FakeRemoveWorkbook(ScanContext& ctx) { return FakeRemove(ctx, 0); }

}  // namespace

DocumentEngine MarkerEngine() {
  DocumentEngine e;
  e.checkDocument = &FakeCheck;
  e.decideTemplateClearing = &FakeTemplateClearing;
  e.removeWord6Macro = &FakeRemove;
  e.removeWord97Macro = &FakeRemove;
  e.removeWorkbookMacros = &FakeRemoveWorkbook;
  return e;
}

// Takes the lines that start with exactly one space and hold a tab, and strips the padding before
// the tab: " A.DOC   \t - ..." gives "A.DOC"; lines starting with two spaces are skipped.
std::vector<std::string> RecordingWindow::ListedNames() const {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    const size_t tab = line.find('\t');
    if (line.starts_with(" ") && !line.starts_with("  ") && tab != std::string::npos) {
      std::string name = line.substr(1, tab - 1);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      names.push_back(name);
    }
  }
  return names;
}

ScanFixture::ScanFixture() {
  // Letter C maps to the first temporary folder and D to the second; 'C' is the current drive. The
  // session starts with the marker engine, and its state lives under the third folder.
  session = std::make_unique<ScanSession>(DosServices({{'C', c.path()}, {'D', d.path()}}, 'C'));
  session->engine = MarkerEngine();
  session->stateHome = state / "state";
  session->runState.startDrive = 2;
  session->startup.targetPath = std::string("C:\\") + kTargetSuffix;
}

void ScanFixture::Write(const std::string& relative, const std::string& bytes, const TempDir* drive) {
  const std::filesystem::path p = std::filesystem::path((drive ? *drive : c).path()) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string ScanFixture::Read(const std::string& relative) const {
  std::ifstream in(std::filesystem::path(c.path()) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ScanFixture::Scan(const std::string& target) {
  session->runState.pathBuffer = target;
  RunScan(*session, window);
}

}  // namespace zurn::test
