/*
 * Tests InspectVbaModule, which reads one module stream of an opened compound document, checks its
 * header fields and searches its source part for the table's signature, and InspectVbaProject,
 * which walks the directory for module streams and inspects each. Module streams come from
 * BuildVbaModuleStream with chosen header fields and a tail of source bytes. Opened builds the
 * document, adds one record for kSignature and opens it. A project with no module found, or with
 * every module damaged, gives NoMacros rather than Clean.
 */
#include "engine/vba/vba_macro_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/compound_builder.h"
#include "tests/support/opened_document.h"
#include "tests/support/test_records.h"
#include "tests/support/vba_builder.h"

namespace zurn {
namespace {

using test::BuildVbaModuleStream;
using test::CompoundBuilder;
using test::FillerBytes;
using test::OpenedDocument;
using test::Placement;
using test::VbaModuleFields;

// The 24 bytes that Opened puts in the table and that Source places in module sources.
const auto kSignature = test::SeededSignature(97);

// `length` filler bytes with the signature placed at `at` (none when negative).
std::vector<uint8_t> Source(size_t length, int64_t at) {
  auto v = FillerBytes(length, 9);
  // The copy is unchecked, so at + 24 must not exceed length.
  if (at >= 0) std::copy(kSignature.begin(), kSignature.end(), v.begin() + at);
  return v;
}

struct Opened {
  // Members are built in declaration order, so doc runs Build before layout is copied from the
  // builder.
  explicit Opened(CompoundBuilder& b) : doc(b.Build()), layout(b.layout()) {
    doc.table.records.push_back(test::MakeRecord(kSignature, "W97M.Tester"));
    // Keeps Open's result so each test can assert on it before inspecting.
    opened = doc.Open();
  }
  OpenedDocument doc;
  test::CompoundLayout layout;
  bool opened = false;
};

struct ModuleCase {
  const char* what;
  VbaModuleFields fields;
  std::vector<uint8_t> tail;
  CheckResult expected;
};

TEST(VbaModule, FollowsTheLayoutToTheSearchedPart) {
  VbaModuleFields badMarker;
  badMarker.marker = 0xCAFF;
  VbaModuleFields badVersion;
  badVersion.version = 2;
  VbaModuleFields wrappedN1;
  wrappedN1.n1 = 0x1000;  // 16 x n1 + 2 = 0x10002, taken as 2
  VbaModuleFields wrappedN2;
  wrappedN2.n2 = 0x1555;  // 12 x n2 + 8 = 0x10004, taken as 4
  // Large a, b and e lengthen the header so that, with 3000 source bytes, the stream lies in
  // regular sectors rather than the mini-stream.
  VbaModuleFields wide;
  wide.a = 700;
  wide.b = 900;
  wide.e = 400;
  // Only the first 2112 source bytes are searched: a signature at 2088 ends at 2112 and is found,
  // while one at 2089 ends a byte later and is not. The wrapped-count cases put the signature at
  // source byte 0, so it is found only where the 16-bit sum leads.
  const ModuleCase cases[] = {
      {"signature in the source", {}, Source(200, 50), CheckResult::Infected},
      {"clean source", {}, Source(200, -1), CheckResult::Clean},
      {"no source at all", {}, {}, CheckResult::Clean},
      {"marker not 0xCAFE", badMarker, Source(200, 50), CheckResult::Damaged},
      {"version not 1", badVersion, Source(200, 50), CheckResult::Damaged},
      {"16-bit sum of the first count", wrappedN1, Source(200, 0), CheckResult::Infected},
      {"16-bit sum of the second count", wrappedN2, Source(200, 0), CheckResult::Infected},
      {"long fields, regular sectors", wide, Source(3000, 2000), CheckResult::Infected},
      {"signature ends at byte 2112", {}, Source(2500, 2112 - 24), CheckResult::Infected},
      {"signature ends past byte 2112", {}, Source(2500, 2112 - 23), CheckResult::Clean},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompoundBuilder b;
    const auto module = BuildVbaModuleStream(c.tail, c.fields);
    b.AddStream("M", module.bytes);
    // Scattered chains make the read follow the stream's chain; taking sectors in file order would
    // give the wrong bytes.
    b.SetScatteredChains(true);
    Opened o(b);
    ASSERT_TRUE(o.opened);
    const auto& e = o.layout.Entry("M");
    EXPECT_EQ(InspectVbaModule(o.doc.ctx, e.start, e.size), c.expected);
  }
}

TEST(VbaModule, SourceOffsetBeyondTheSizeOrWrappingIsDamaged) {
  CompoundBuilder b;
  const auto module = BuildVbaModuleStream(Source(64, 0));
  b.AddStream("M", module.bytes);
  Opened o(b);
  ASSERT_TRUE(o.opened);
  const auto& e = o.layout.Entry("M");
  auto& ctx = o.doc.ctx;
  // The entry's size decides where the source part may end.
  EXPECT_EQ(InspectVbaModule(ctx, e.start, module.sourceOffset), CheckResult::Clean);
  // A size equal to the source offset leaves an empty source and is Clean; one byte less puts the
  // source's start past the stream's end and is Damaged.
  EXPECT_EQ(InspectVbaModule(ctx, e.start, module.sourceOffset - 1), CheckResult::Damaged);
  // A start of -2 marks a stream without sectors, so nothing can be read and the module is
  // Damaged.
  EXPECT_EQ(InspectVbaModule(ctx, -2, e.size), CheckResult::Damaged);

  // 11 + a + 68 taken in 32 bits is 63, where the builder put a valid rest
  // of the layout and an infected source: the wrapped offset is never used.
  CompoundBuilder wrapped;
  // The designated initializer sets only a and leaves every other field at its default.
  wrapped.AddStream("M", BuildVbaModuleStream(Source(64, 0), {.a = 0xFFFFFFF0u}).bytes);
  Opened w(wrapped);
  ASSERT_TRUE(w.opened);
  const auto& we = w.layout.Entry("M");
  EXPECT_EQ(InspectVbaModule(w.doc.ctx, we.start, we.size), CheckResult::Damaged);
}

// Three 300-byte sources: signature at 40, none, and signature at 40 behind a marker other than
// 0xCAFE, which the layout test shows is Damaged.
std::vector<uint8_t> InfectedModule() { return BuildVbaModuleStream(Source(300, 40)).bytes; }
std::vector<uint8_t> CleanModule() { return BuildVbaModuleStream(Source(300, -1)).bytes; }
std::vector<uint8_t> BrokenModule() {
  VbaModuleFields f;
  f.marker = 0x1234;
  return BuildVbaModuleStream(Source(300, 40), f).bytes;
}

TEST(VbaProject, SearchesModulesOfWordAndExcelProjects) {
  // The same project under the Word root 'Macros' and the Excel root '_VBA_PROJECT_CUR', each
  // beside a 5000-byte WordDocument stream.
  for (const char* root : {"Macros", "_VBA_PROJECT_CUR"}) {
    SCOPED_TRACE(root);
    CompoundBuilder b;
    b.AddStream("WordDocument", FillerBytes(5000, 1));
    test::AddVbaProject(b, root, {{"Clean1", CleanModule()},
                                  {"Bad", BuildVbaModuleStream(Source(5000, 1000)).bytes},
                                  {"Later", InfectedModule()}});
    Opened o(b);
    ASSERT_TRUE(o.opened);
    // Modules come in the order Clean1, Bad, Later, and both Bad and Later carry the signature;
    // the start and size checked below must be Bad's.
    const ModuleFinding inspection = InspectVbaProject(o.doc.ctx);
    EXPECT_EQ(inspection.result, CheckResult::Infected);
    EXPECT_STREQ(o.doc.ctx.VirusName(), "W97M.Tester");
    // The first infected module is the one returned for the remover.
    const auto& bad = o.layout.Entry(std::string(root) + "/VBA/Bad");
    EXPECT_EQ(inspection.module.start, bad.start);
    EXPECT_EQ(inspection.module.size, bad.size);
  }
}

TEST(VbaProject, OnlyStreamsAfterTwoMarkersAreModules) {
  // Before "Macros" and "VBA" in directory order: never searched.
  CompoundBuilder early;
  early.AddStream("Early", InfectedModule());
  // The empty project still adds the Macros and VBA storages, after the Early stream in directory
  // order.
  test::AddVbaProject(early, "Macros", {});
  Opened e(early);
  ASSERT_TRUE(e.opened);
  EXPECT_EQ(InspectVbaProject(e.doc.ctx).result, CheckResult::NoMacros);

  // A stream called "Macros" is no marker, so "VBA" alone is one marker.
  CompoundBuilder stream;
  stream.AddStream("Macros", FillerBytes(10, 1));
  stream.AddStream("VBA/Module1", InfectedModule());
  Opened s(stream);
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(InspectVbaProject(s.doc.ctx).result, CheckResult::NoMacros);

  // The project's own streams and names beginning with '_' are passed over,
  // even when their bytes look like an infected module.
  CompoundBuilder named;
  test::AddVbaProject(named, "_VBA_PROJECT_CUR", {});
  for (const char* name : {"dir2", "_hidden", "\x01" "CompObj", "\x05" "SummaryInformation",
                           "\x05" "DocumentSummaryInformation", "Book"}) {
    // Only dir2 holds a clean module, every other name an infected one; the Clean result shows
    // dir2 was inspected and each other name was skipped.
    const bool module = std::string(name) == "dir2";
    named.AddStream(std::string("_VBA_PROJECT_CUR/VBA/") + name,
                    module ? CleanModule() : InfectedModule());
  }
  Opened n(named);
  ASSERT_TRUE(n.opened);
  EXPECT_EQ(InspectVbaProject(n.doc.ctx).result, CheckResult::Clean);
}

TEST(VbaProject, DamagedModulesArePassedOver) {
  CompoundBuilder broken;
  test::AddVbaProject(broken, "Macros", {{"A", BrokenModule()}, {"B", BrokenModule()}});
  Opened o(broken);
  ASSERT_TRUE(o.opened);
  // With every module damaged the result is NoMacros; one clean module among damaged ones turns it
  // into Clean.
  EXPECT_EQ(InspectVbaProject(o.doc.ctx).result, CheckResult::NoMacros);

  CompoundBuilder mixed;
  test::AddVbaProject(mixed, "Macros",
                      {{"A", BrokenModule()}, {"B", CleanModule()}, {"C", BrokenModule()}});
  Opened m(mixed);
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(InspectVbaProject(m.doc.ctx).result, CheckResult::Clean);
}

TEST(VbaProject, CyclicDirectoryChainEnds) {
  CompoundBuilder b;
  // Two directory sectors let the FAT entry of the second point back to the first, so the
  // directory chain becomes a loop the walk has to leave.
  b.SetMinDirectorySectors(2);
  test::AddVbaProject(b, "Macros", {{"A", CleanModule()}});
  auto file = b.Build();
  const auto& dirs = b.layout().directorySectors;
  b.layout().SetFatEntry(file, dirs[1], dirs[0]);
  OpenedDocument doc(file);
  doc.table.records.push_back(test::MakeRecord(kSignature, "W97M.Tester"));
  ASSERT_TRUE(doc.Open());
  // Clean shows the walk ended and still inspected module A.
  EXPECT_EQ(InspectVbaProject(doc.ctx).result, CheckResult::Clean);
}

}  // namespace
}  // namespace zurn
