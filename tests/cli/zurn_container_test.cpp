// zurn on Office Open XML packages and zips: found by content in a folder
// scan and when named, said with the part they lie in, cured by writing the
// package again (all or nothing, other parts unchanged), never written when
// the virus lies deeper.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/signatures/database_writer.h"
#include "engine/signatures/virus_database.h"
#include "tests/cli/zurn_test_helpers.h"
#include "tests/support/container_builder.h"
#include "tests/support/container_kinds.h"
#include "tests/support/ooxml_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_records.h"
#include "tests/support/zip_builder.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;

// The shipped database's Excel 97 module signature.
std::array<uint8_t, kSignatureLength> ShippedSignature() {
  VirusTable table;
  EXPECT_EQ(LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", table), 0);
  for (const auto& r : table.records) {
    if (r.Name() == "Test.XL97.Mod") return r.signature;
  }
  ADD_FAILURE() << "no Test.XL97.Mod in the shipped database";
  return {};
}

// A VBA project part whose modules carry that signature.
std::vector<uint8_t> InfectedProject(int modules = 1) {
  const auto signature = ShippedSignature();
  std::vector<PublishedModule> project;
  for (int i = 1; i <= modules; ++i) {
    project.push_back({"Module" + std::to_string(i), ModuleSource({signature.begin(), signature.end()})});
  }
  return BuildVbaProjectPart(project);
}

// A macro-enabled Word package around it.
std::vector<uint8_t> InfectedDocm(int modules = 1) {
  return BuildZip(WordPackageParts({{"word/vbaProject.bin", InfectedProject(modules)}}));
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A name as a JSON string holds it: the tests' names are ASCII, some with
// control characters (a Packager stream's name begins with 0x01).
std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(c));
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& path) {
  const std::string text = ReadFile(path);
  return {text.begin(), text.end()};
}

TEST(ZurnContainers, PackagesAreFoundByContentNamedAndByMaskWithTheirPart) {
  TempDir dir;
  const auto docm = InfectedDocm();
  Write(dir / "minutes.docm", docm);
  Write(dir / "minutes.bak", docm);  // renamed: still a document by its content
  Write(dir / "notes.txt", Text("no document"));

  const ProgramRun scan = RunProgram(Zurn(), {dir.path()});
  EXPECT_EQ(scan.status, 1) << scan.err;
  for (const char* name : {"minutes.bak", "minutes.docm"}) {
    EXPECT_NE(scan.out.find(dir / name + "\tinfected\tTest.XL97.Mod\tnot_removed\tin word/vbaProject.bin\n"),
              std::string::npos)
        << scan.out;
  }
  EXPECT_NE(scan.out.find("Files scanned: 2\nLooked at    : 3\n"), std::string::npos) << scan.out;

  const ProgramRun json = RunProgram(Zurn(), {"--json", dir / "minutes.docm"});
  EXPECT_NE(json.out.find(R"("virus": "Test.XL97.Mod", "action": "not_removed", "found_in": "vba-source", )"
                          R"("inner": "word/vbaProject.bin"})"),
            std::string::npos)
      << json.out;

  // A four-letter extension as a mask: only the package.
  const ProgramRun masked = RunProgram(Zurn(), {"--mask", "*.DOCM", dir.path()});
  EXPECT_EQ(masked.status, 1);
  EXPECT_NE(masked.out.find("minutes.docm\tinfected"), std::string::npos) << masked.out;
  EXPECT_EQ(masked.out.find("minutes.bak"), std::string::npos) << masked.out;
  EXPECT_NE(masked.out.find("Files scanned: 1\n"), std::string::npos) << masked.out;
}

// Every kind of container that holds macro code, each under its usual name in
// one folder: a scan with the default settings finds each and says where
// inside it, naming the file does too, and a scan writes nothing.
TEST(ZurnContainers, EveryKindIsFoundInAFolderScanAndWhenNamedWithItsPlace) {
  TempDir dir;
  const auto samples = ContainerKindSamples(InfectedProject(), ShippedSignature());
  for (const auto& s : samples) Write(dir / s.fileName, s.bytes);

  const ProgramRun scan = RunProgram(Zurn(), {"--json", dir.path()});
  EXPECT_EQ(scan.status, 1) << scan.err;
  EXPECT_NE(scan.out.find(R"("scanned": )" + std::to_string(samples.size()) + R"(, "infected": )" +
                          std::to_string(samples.size())),
            std::string::npos)
      << scan.out;
  for (const auto& s : samples) {
    const std::string inner = R"("inner": ")" + JsonEscaped(s.inner) + R"("})";
    const size_t line = scan.out.find(JsonEscaped(dir / s.fileName) + R"(", "result": "infected")");
    ASSERT_NE(line, std::string::npos) << s.kind << "\n" << scan.out;
    const std::string record = scan.out.substr(line, scan.out.find('\n', line) - line);
    EXPECT_NE(record.find(inner), std::string::npos) << s.kind << "\n" << record;

    const ProgramRun named = RunProgram(Zurn(), {"--json", dir / s.fileName});
    EXPECT_EQ(named.status, 1) << s.kind << named.err;
    EXPECT_NE(named.out.find(inner), std::string::npos) << s.kind << "\n" << named.out;
    EXPECT_EQ(Bytes(dir / s.fileName), s.bytes) << s.kind;
  }
}

TEST(ZurnContainers, PackageCureRewritesOnlyTheProjectAndKeepsTheFile) {
  TempDir dir;
  TempDir backup;
  const auto original = InfectedDocm(/*modules=*/2);  // one cure pass each, the package written once
  const std::string path = dir / "minutes.docm";
  Write(path, original);
  chmod(path.c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  const ProgramRun cure = RunProgram(Zurn(), {"--mode", "remove", "--backup", backup.path(), dir.path()});
  EXPECT_EQ(cure.status, 1) << cure.out << cure.err;
  EXPECT_NE(cure.out.find("\tinfected\tTest.XL97.Mod\tremoved\tin word/vbaProject.bin"), std::string::npos) << cure.out;
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Bytes(backup / "minutes.docm"), original);

  // Every other part as it was; the project now clean.
  const auto was = ListZip(original);
  const auto now = ListZip(Bytes(path));
  ASSERT_EQ(now.size(), was.size());
  for (size_t i = 0; i < was.size(); ++i) {
    EXPECT_EQ(now[i].name, was[i].name);
    if (was[i].name != "word/vbaProject.bin") {
      EXPECT_EQ(now[i].bytes, was[i].bytes) << was[i].name;
    }
  }
  const ProgramRun again = RunProgram(Zurn(), {"--json", "--full-report", path});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  // The zeroed module holds no code; the project is still there and searched.
  EXPECT_NE(again.out.find(R"("result": "clean")"), std::string::npos) << again.out;
}

TEST(ZurnContainers, AVirusDeeperInsideIsNonRemovableAndNothingIsWritten) {
  TempDir dir;
  const auto outer = BuildZip({{"backup/minutes.docm", InfectedDocm()}});
  Write(dir / "old.zip", outer);
  const ProgramRun cure = RunProgram(Zurn(), {"--json", "--mode", "remove", dir.path()});
  EXPECT_EQ(cure.status, 1) << cure.err;
  EXPECT_NE(cure.out.find(R"("action": "non_removable", "found_in": "vba-source", )"
                          R"("inner": "backup/minutes.docm/word/vbaProject.bin"})"),
            std::string::npos)
      << cure.out;
  EXPECT_EQ(Bytes(dir / "old.zip"), outer);
}

TEST(ZurnContainers, ADamagedPackageIsNotCheckedNeverClean) {
  TempDir dir;
  auto docm = InfectedDocm();
  docm.resize(docm.size() / 2);
  Write(dir / "cut.docm", docm);
  const ProgramRun scan = RunProgram(Zurn(), {dir.path()});
  EXPECT_EQ(scan.status, 2) << scan.out;
  EXPECT_NE(scan.err.find("cut.docm: not checked: damaged zip file"), std::string::npos) << scan.err;
}

// An Excel 4.0 macro sheet saved as SYLK text, with a signature of formula
// text: found by content (also renamed) and when named, never written; the
// same formula on a worksheet is no macro.
TEST(ZurnContainers, ASylkMacroSheetIsFoundByContentWithItsFormulas) {
  TempDir dir;
  const std::string code = "EXEC(\"cmd /c del *.xls\")";
  ASSERT_EQ(code.size(), kSignatureLength);
  std::array<uint8_t, kSignatureLength> signature;
  std::copy(code.begin(), code.end(), signature.begin());
  const VirusRecord record = MakeRecord(signature, "Test.Slk");
  WriteBytes(dir / "xlm.oxd", BuildDatabaseImage(std::span<const VirusRecord>(&record, 1)));
  const std::string sheet = SylkSheet({"ECHO(FALSE)", code, "HALT()"});
  WriteBytes(dir / "files/macros.slk", Text(sheet));
  WriteBytes(dir / "files/macros", Text(sheet));
  WriteBytes(dir / "files/prices.slk", Text(SylkSheet({code}, false)));

  const ProgramRun scan = RunProgram(Zurn(), {"--database", dir / "xlm.oxd", "--mode", "remove", dir / "files"});
  EXPECT_EQ(scan.status, 1) << scan.err;
  for (const char* name : {"files/macros", "files/macros.slk"}) {
    EXPECT_NE(scan.out.find(dir / name + "\tinfected\tTest.Slk\tnon_removable\tin formulas\n"), std::string::npos)
        << scan.out;
  }
  EXPECT_EQ(scan.out.find("prices.slk\tinfected"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("Files scanned: 3\n"), std::string::npos) << scan.out;
  EXPECT_EQ(ReadFile(dir / "files/macros.slk"), sheet);

  const ProgramRun json =
      RunProgram(Zurn(), {"--json", "--full-report", "--database", dir / "xlm.oxd", dir / "files/macros.slk",
                          dir / "files/prices.slk"});
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_NE(json.out.find(R"("virus": "Test.Slk", "action": "non_removable", "found_in": "macro", )"
                          R"("inner": "formulas"})"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"(prices.slk", "result": "no_macros")"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace zurn::test
