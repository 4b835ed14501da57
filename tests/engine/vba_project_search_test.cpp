// The search of VBA projects read by their published layout: where projects
// are found, which search names the virus, what it leaves for the removers,
// and how damaged projects end.

#include "engine/vba/vba_project_search.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "engine/vba/vba_project_reader.h"
#include "tests/support/checked_document.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/opened_document.h"
#include "tests/support/ovba_builder.h"
#include "tests/support/test_records.h"
#include "tests/support/word97_builder.h"

namespace zurn {
namespace {

using test::CompoundBuilder;
using test::PublishedModule;

// The signature every infected source and cache here carries; Checked puts it in the table.
const auto kSig = test::SeededSignature(977);

// The plain source is 46 bytes of header and Sub line, 30 call lines and End Sub; with sig its 24
// bytes go in at byte 40, inside the Sub line.
std::vector<uint8_t> SourceWith(const std::array<uint8_t, kSignatureLength>* sig) {
  std::string text = "Attribute VB_Name = \"M\"\r\nSub Document_Open()\r\n";
  for (int i = 0; i < 30; ++i) text += "  Call Step" + std::to_string(i) + "\r\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (sig != nullptr) bytes.insert(bytes.begin() + 40, sig->begin(), sig->end());
  bytes.insert(bytes.end(), {'E', 'n', 'd', ' ', 'S', 'u', 'b', '\r', '\n'});
  return bytes;
}

// Modules given only a name and a source; their cache stays empty unless a test sets it.
PublishedModule CleanModule(const std::string& name) { return {name, SourceWith(nullptr)}; }
PublishedModule SourceInfected(const std::string& name) { return {name, SourceWith(&kSig)}; }

// Each check runs with kSig as the table's one signature, named 'Test.Vba' unless the test passes
// another name.
struct Checked : test::CheckedDocument {
  explicit Checked(std::vector<uint8_t> bytes, std::string_view name = "Test.Vba")
      : CheckedDocument(std::move(bytes), kSig, name) {}
};

// A Workbook stream of BOF, ObProj and EOF records next to a published project at `root`.
std::vector<uint8_t> WorkbookWith(const std::vector<PublishedModule>& modules, const std::string& root) {
  CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
  test::AddPublishedProject(b, root, modules);
  return b.Build();
}

TEST(VbaProjectSearch, ProjectsAreFoundWhereverTheyLie) {
  struct Case {
    const char* root;
    bool workbook;
  };
  // Projects at the usual roots, inside an object pool storage and in an unusual storage must all
  // be found; a clean project at 'Clean' is added first, so the search has to go past it.
  for (const Case& c : {Case{"_VBA_PROJECT_CUR", true}, Case{"Macros", false},
                        Case{"ObjectPool/_1234567/_VBA_PROJECT_CUR", true}, Case{"AddIn/Storage", false}}) {
    SCOPED_TRACE(c.root);
    CompoundBuilder b;
    if (c.workbook) b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
    test::AddPublishedProject(b, "Clean", {CleanModule("Module1")});  // searched first, nothing in it
    test::AddPublishedProject(b, c.root, {CleanModule("Module1"), SourceInfected("Module2")});
    Checked d(b.Build());
    // Check(false) leaves the project search out and must not report Infected; Check(true) adds
    // it.
    EXPECT_NE(d.Check(false), CheckResult::Infected);
    ASSERT_EQ(d.Check(true), CheckResult::Infected);
    EXPECT_EQ(d.ctx.foundIn, FoundIn::VbaSource);
    EXPECT_STREQ(d.ctx.VirusName(), "Test.Vba");
    // A workbook's module goes to the Excel 97 remover; a document no
    // remover knows stays not removable.
    EXPECT_EQ(d.ctx.hasVbaOrWorkbook, c.workbook ? 1 : 0);
    EXPECT_EQ(d.flags.removalStatus, c.workbook ? kRemovalNone : kNotRemovable);
  }
}

TEST(VbaProjectSearch, StreamNamesCompareWithoutCase) {
  CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
  test::AddPublishedProject(b, "_VBA_PROJECT_CUR", {CleanModule("Module1"), SourceInfected("Module2")});
  auto bytes = b.Build();
  // The directory says "DIR" and "module2"; the dir stream names "Module2".
  const auto rename = [&](const char* path, std::u16string_view name) {
    const uint64_t at = b.layout().DirEntryOffset(b.layout().Entry(path).index);
    for (size_t k = 0; k < name.size(); ++k) bytes[at + 2 * k] = static_cast<uint8_t>(name[k]);
  };
  rename("_VBA_PROJECT_CUR/VBA/dir", u"DIR");
  rename("_VBA_PROJECT_CUR/VBA/Module2", u"module2");
  Checked d(bytes);
  ASSERT_EQ(d.Check(true), CheckResult::Infected);
  // The module is still found though 'module2' differs in case from the dir stream's 'Module2',
  // and 'DIR' still locates the dir stream.
  EXPECT_EQ(d.ctx.projectModule.start, b.layout().Entry("_VBA_PROJECT_CUR/VBA/Module2").start);
}

// After the rename two siblings fold to 'module2' and no entry is named Module3 any more. If the
// first twin is infected the search reports it; if only the renamed one is, nothing reads it and
// the result is Clean.
TEST(VbaProjectSearch, OfStreamNamesThatFoldAlikeTheFirstInWalkOrderIsRead) {
  // "Module3" is renamed "MODULE2" in place: it stays second among the
  // siblings, and the record naming "Module2" reads the first of the twins.
  for (const bool firstInfected : {true, false}) {
    SCOPED_TRACE(firstInfected);
    CompoundBuilder b;
    b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
    test::AddPublishedProject(b, "_VBA_PROJECT_CUR",
                              {firstInfected ? SourceInfected("Module2") : CleanModule("Module2"),
                               firstInfected ? CleanModule("Module3") : SourceInfected("Module3")});
    auto bytes = b.Build();
    const uint64_t at = b.layout().DirEntryOffset(b.layout().Entry("_VBA_PROJECT_CUR/VBA/Module3").index);
    const std::u16string_view twin = u"MODULE2";
    for (size_t k = 0; k < twin.size(); ++k) bytes[at + 2 * k] = static_cast<uint8_t>(twin[k]);
    Checked d(bytes);
    if (firstInfected) {
      ASSERT_EQ(d.Check(true), CheckResult::Infected);
      EXPECT_EQ(d.ctx.projectModule.start, b.layout().Entry("_VBA_PROJECT_CUR/VBA/Module2").start);
    } else {
      EXPECT_EQ(d.Check(true), CheckResult::Clean);
    }
  }
}

TEST(VbaProjectSearch, StoredBytesAreSearchedBeforeTheSourceAndCleanProjectsStayClean) {
  PublishedModule stored = CleanModule("Module1");
  // A small module lies in the mini-stream, a large one in regular sectors.
  for (size_t cacheSize : {100, 5000}) {
    stored.cache = test::FillerBytes(cacheSize, 4);
    std::copy(kSig.begin(), kSig.end(), stored.cache.begin() + 70);
    Checked d(WorkbookWith({stored}, "_VBA_PROJECT_CUR"));
    ASSERT_EQ(d.Check(true), CheckResult::Infected);
    EXPECT_EQ(d.ctx.foundIn, FoundIn::VbaStored);
    EXPECT_GT(d.ctx.projectModule.size, cacheSize);  // the module stream holds the cache
  }
  Checked clean(WorkbookWith({CleanModule("A"), CleanModule("B")}, "_VBA_PROJECT_CUR"));
  // The classic checks see no Word macros; the search read the modules and
  // found nothing: the workbook is clean (its macros were searched).
  EXPECT_EQ(clean.Check(false), CheckResult::NoMacros);
  EXPECT_EQ(clean.Check(true), CheckResult::Clean);
}

TEST(VbaProjectSearch, AResultTheInspectorsDecidedStands) {
  // A Word 97 document whose macros carry kSig is infected without the project search; with it,
  // foundIn and the infected macro index must still be the inspectors'.
  const test::BuiltWord97 w = test::BuildWord97Document(test::ThreeMacroDocument(kSig, false, false, false));
  Checked parts(w.file), both(w.file);
  ASSERT_EQ(parts.Check(false), CheckResult::Infected);
  ASSERT_EQ(both.Check(true), CheckResult::Infected);
  EXPECT_EQ(both.ctx.foundIn, FoundIn::MacroInspection);
  EXPECT_EQ(both.ctx.infectedMacroIndex, parts.ctx.infectedMacroIndex);
}

TEST(VbaProjectSearch, NonRemovableNamesStayNonRemovable) {
  // 'TestNR.X!Keep' has '!' at index 8, which sets kNotRemovable; a workbook finding must keep it
  // rather than the kRemovalNone it gets otherwise.
  Checked d(WorkbookWith({SourceInfected("Module1")}, "_VBA_PROJECT_CUR"), "TestNR.X!Keep");
  ASSERT_EQ(d.Check(true), CheckResult::Infected);
  EXPECT_EQ(d.flags.removalStatus, kNotRemovable);
}

TEST(VbaProjectSearch, AModuleWhoseChainEndsEarlyIsDetectedButNeverWritten) {
  PublishedModule big = CleanModule("Module1");
  big.cache = test::FillerBytes(5000, 4);
  std::copy(kSig.begin(), kSig.end(), big.cache.begin() + 100);
  CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
  test::AddPublishedProject(b, "_VBA_PROJECT_CUR", {big});
  auto bytes = b.Build();
  const auto& e = b.layout().Entry("_VBA_PROJECT_CUR/VBA/Module1");
  // 5000 cache bytes need at least ten 512-byte sectors.
  ASSERT_GE(e.chain.size(), 10u);
  // -2 ends the chain after its fourth sector, far short of the entry's size; the signature at
  // cache byte 100 is still read, and the test expects the finding to be not removable.
  b.layout().SetFatEntry(bytes, e.chain[3], -2);  // the signature stays in the first sectors
  Checked d(bytes);
  ASSERT_EQ(d.Check(true), CheckResult::Infected);
  EXPECT_EQ(d.flags.removalStatus, kNotRemovable);
}

TEST(VbaProjectSearch, DamagedProjectsEndWithoutAFinding) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&, const test::CompoundLayout&)> damage;
  };
  // Builds a damage step that sets one stream byte, located through the layout so it follows the
  // stream's chain.
  const auto streamByte = [](const char* path, uint32_t pos, uint8_t value) {
    return [=](std::vector<uint8_t>& f, const test::CompoundLayout& l) {
      f[l.StreamByteOffset(l.Entry(path), pos)] = value;
    };
  };
  // The cases break the dir container and its chunk header, the module source's container and
  // chunk header, set the module entry's stream size (directory offset 120) to 0, or point the VBA
  // storage's child field (offset 76) at itself.
  const std::vector<Case> cases = {
      {"dir container signature", streamByte("_VBA_PROJECT_CUR/VBA/dir", 0, 0x00)},
      {"dir chunk header", streamByte("_VBA_PROJECT_CUR/VBA/dir", 2, 0x00)},
      {"module source signature", streamByte("_VBA_PROJECT_CUR/VBA/Module1", 300, 0x02)},
      {"module source chunk header", streamByte("_VBA_PROJECT_CUR/VBA/Module1", 302, 0x40)},
      {"module stream size 0",
       [](std::vector<uint8_t>& f, const test::CompoundLayout& l) {
         test::SetU32(f, l.DirEntryOffset(l.Entry("_VBA_PROJECT_CUR/VBA/Module1").index) + 120, 0);
       }},
      {"VBA storage's child loops to itself",
       [](std::vector<uint8_t>& f, const test::CompoundLayout& l) {
         const uint32_t vba = l.Entry("_VBA_PROJECT_CUR/VBA").index;
         test::SetU32(f, l.DirEntryOffset(vba) + 76, vba);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompoundBuilder b;
    b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
    test::AddPublishedProject(b, "_VBA_PROJECT_CUR", {SourceInfected("Module1")});
    auto bytes = b.Build();
    c.damage(bytes, b.layout());
    Checked d(bytes);
    // Each damage ends the search without a finding and without marking the document Damaged, and
    // the compound tables are freed on that path too.
    EXPECT_NE(d.Check(true), CheckResult::Infected);
    EXPECT_NE(d.ctx.result, CheckResult::Damaged);
    EXPECT_TRUE(d.ctx.fatSectorList.empty()) << "tables released";
  }
}

// The reader visits the modules in dir order, giving each its stream name, the project version the
// builder writes (0xFFFF) and its decompressed source; with the callback returning true,
// ForEachModule reports 2 for the two modules.
TEST(VbaProjectReader, ListsModulesWithTheirSourceAndVersion) {
  test::OpenedDocument d(WorkbookWith({CleanModule("Module1"), SourceInfected("Sheet1")}, "_VBA_PROJECT_CUR"));
  ASSERT_TRUE(d.Open());
  VbaProjectReader reader(d.ctx);
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> sources;
  EXPECT_EQ(reader.ForEachModule([&](VbaModuleView& m) {
              names.emplace_back(m.entry.streamName.begin(), m.entry.streamName.end());
              EXPECT_EQ(m.projectVersion, 0xFFFF);
              sources.emplace_back(m.Source().begin(), m.Source().end());
              return true;
            }),
            2u);
  EXPECT_EQ(names, (std::vector<std::string>{"Module1", "Sheet1"}));
  // The second module's source decompresses back to the exact text with kSig inside.
  EXPECT_EQ(sources[1], SourceWith(&kSig));
  // The test opened the document itself, so it frees the compound tables itself.
  FreeCompoundTables(d.ctx);
}

}  // namespace
}  // namespace zurn
