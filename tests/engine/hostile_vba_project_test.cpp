// VBA project directories that name the same bytes over and over, or whose
// module chains merge: each source is read and searched once, a virus in a
// shared module is found and removed as in a plain project, and a document
// whose projects need more work than its budget is never called clean.

#include <gtest/gtest.h>

#include <string>

#include "engine/vba/vba_project_reader.h"
#include "tests/support/checked_document.h"
#include "tests/support/compound_builder.h"
#include "tests/support/cure_loop.h"
#include "tests/support/excel_builder.h"
#include "tests/support/hostile_vba_documents.h"
#include "tests/support/opened_document.h"
#include "tests/support/ovba_builder.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::HostileVbaKind;
using test::HostileVbaShape;

const auto kSig = test::SeededSignature(4242);
const std::vector<uint8_t> kSigBytes(kSig.begin(), kSig.end());

struct Checked : test::CheckedDocument {
  Checked(std::vector<uint8_t> bytes, std::string_view name) : CheckedDocument(std::move(bytes), kSig, name) {}
};

// A small module stream named by many projects and records.
HostileVbaShape Shared(uint32_t projects, uint32_t modules) {
  HostileVbaShape shape;
  shape.projects = projects;
  shape.modules = modules;
  shape.storedBytes = 6000;
  shape.sourceChunks = 3;
  return shape;
}

TEST(HostileVbaProjects, EachSharedSourceIsVisitedOnce) {
  struct Case {
    uint32_t projects, modules;
  };
  for (const Case& c : {Case{1, 1}, Case{1, 40}, Case{500, 1}, Case{500, 40}}) {
    SCOPED_TRACE(std::to_string(c.projects) + " projects x " + std::to_string(c.modules) + " modules");
    test::OpenedDocument doc(test::BuildHostileVbaDocument(Shared(c.projects, c.modules)));
    ASSERT_TRUE(doc.Open());
    VbaProjectReader reader(doc.ctx);
    size_t sourceBytes = 0;
    EXPECT_EQ(reader.ForEachModule([&](VbaModuleView& m) {
                sourceBytes += m.Source().size();
                return true;
              }),
              1u);
    EXPECT_EQ(sourceBytes, 3u * 4096);
    EXPECT_FALSE(reader.Exhausted());
    FreeCompoundTables(doc.ctx);
  }
}

// Projects each with a storage, "dir" and module entries of their own, all
// naming the first project's streams.
std::vector<uint8_t> ProjectsNamingOneChain(int projects, const std::vector<test::PublishedModule>& modules) {
  test::CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
  for (int k = 0; k < projects; ++k) test::AddPublishedProject(b, "P" + std::to_string(k), modules);
  std::vector<uint8_t> file = b.Build();
  const test::CompoundLayout& l = b.layout();
  std::vector<std::string> streams{"dir"};
  for (const auto& m : modules) streams.push_back(m.name);
  for (int k = 1; k < projects; ++k) {
    for (const std::string& name : streams) {
      const test::BuiltEntry& first = l.Entry("P0/VBA/" + name);
      const uint64_t at = l.DirEntryOffset(l.Entry("P" + std::to_string(k) + "/VBA/" + name).index);
      test::SetU32(file, at + 116, static_cast<uint32_t>(first.start));
      test::SetU32(file, at + 120, first.size);
    }
  }
  return file;
}

TEST(HostileVbaProjects, ProjectsOfTheirOwnNamingOneChainAreSearchedOnce) {
  const std::vector<uint8_t> plain = test::Text("Sub A()\r\n  Call B\r\nEnd Sub\r\n");
  std::vector<uint8_t> infected = plain;
  infected.insert(infected.begin() + 9, kSig.begin(), kSig.end());
  const std::vector<test::PublishedModule> modules{{"Module1", plain}, {"Module2", infected, 5000}};
  {
    test::OpenedDocument doc(ProjectsNamingOneChain(200, modules));
    ASSERT_TRUE(doc.Open());
    VbaProjectReader reader(doc.ctx);
    EXPECT_EQ(reader.ForEachModule([](VbaModuleView&) { return true; }), 2u);
    EXPECT_FALSE(reader.Exhausted());
    FreeCompoundTables(doc.ctx);
  }
  std::vector<test::CureRun> runs;
  for (int projects : {1, 200}) {
    SCOPED_TRACE(std::to_string(projects) + " projects");
    Checked d(ProjectsNamingOneChain(projects, modules), "Test.Shared");
    ASSERT_EQ(d.Check(), CheckResult::Infected);
    EXPECT_EQ(d.ctx.foundIn, FoundIn::VbaSource);
    runs.push_back(test::RunCureLoop(d.ctx, 16, true));
  }
  EXPECT_EQ(runs[1].removals, runs[0].removals);
  EXPECT_EQ(runs[1].removalStatus, kMacroRemoved);
  EXPECT_EQ(runs[1].finalResult, runs[0].finalResult);
}

TEST(HostileVbaProjects, AVirusInASharedModuleEndsAsInAPlainProject) {
  struct Case {
    const char* what;
    bool inSource;
    const char* name;
  };
  for (const Case& c : {Case{"source", true, "Test.Shared"}, Case{"stored bytes", false, "Test.Shared"},
                        Case{"non-removable", true, "TestNR.X!Keep"}}) {
    SCOPED_TRACE(c.what);
    std::vector<test::CureRun> runs;
    std::vector<FoundIn> found;
    for (const HostileVbaShape& base : {Shared(1, 1), Shared(300, 24)}) {
      HostileVbaShape shape = base;
      (c.inSource ? shape.signature : shape.storedSignature) = kSigBytes;
      Checked d(test::BuildHostileVbaDocument(shape), c.name);
      ASSERT_EQ(d.Check(), CheckResult::Infected);
      EXPECT_STREQ(d.ctx.VirusName(), c.name);
      found.push_back(d.ctx.foundIn);
      runs.push_back(test::RunCureLoop(d.ctx, 16, true));
      EXPECT_FALSE(runs.back().hitPassLimit);
    }
    EXPECT_EQ(found[0], c.inSource ? FoundIn::VbaSource : FoundIn::VbaStored);
    EXPECT_EQ(found[1], found[0]);
    EXPECT_EQ(runs[1].removals, runs[0].removals);
    EXPECT_EQ(runs[1].removalStatus, runs[0].removalStatus);
    EXPECT_EQ(runs[1].finalResult, runs[0].finalResult);
    EXPECT_EQ(runs[0].removalStatus, std::string(c.name).find('!') == 8 ? kNotRemovable : kMacroRemoved);
  }
}

TEST(HostileVbaProjects, WorkBeyondTheBudgetIsNeverCalledClean) {
  // Module chains merging into one tail (each start is new, so each read is
  // new work) and storages whose child trees are tails of one list: far more
  // work than a 1 MiB document may cost.
  struct Case {
    const char* what;
    void (*place)(HostileVbaShape&);
    CheckResult result;
    FoundIn foundIn;
  };
  const Case cases[] = {
      {"nothing to find", [](HostileVbaShape&) {}, CheckResult::NotChecked, FoundIn::Nothing},
      // The first module is searched before the budget runs out.
      {"virus in the first module's source", [](HostileVbaShape& s) { s.signature = kSigBytes; },
       CheckResult::Infected, FoundIn::VbaSource},
      // What the search never reached is searched raw.
      {"virus outside the project", [](HostileVbaShape& s) { s.looseSignature = kSigBytes; },
       CheckResult::Infected, FoundIn::WholeFile},
  };
  for (HostileVbaKind kind : {HostileVbaKind::MergedChains, HostileVbaKind::MergedTrees}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind == HostileVbaKind::MergedChains ? "chains: " : "trees: ") + c.what);
      HostileVbaShape shape = HostileVbaShape::Filling(1 << 20, kind);
      c.place(shape);
      Checked d(test::BuildHostileVbaDocument(shape), "Test.Merged");
      EXPECT_EQ(d.Check(), c.result);
      if (c.result == CheckResult::Infected) {
        EXPECT_EQ(d.ctx.foundIn, c.foundIn);
      }
      EXPECT_TRUE(d.ctx.fatSectorList.empty()) << "tables released";
    }
  }

  const HostileVbaShape merged = HostileVbaShape::Filling(1 << 20, HostileVbaKind::MergedChains);
  test::OpenedDocument doc(test::BuildHostileVbaDocument(merged));
  ASSERT_TRUE(doc.Open());
  VbaProjectReader reader(doc.ctx);
  reader.ForEachModule([](VbaModuleView& m) {
    m.Source();
    return true;
  });
  EXPECT_TRUE(reader.Exhausted());
  EXPECT_LE(reader.WorkSpent(), reader.WorkBudget());
  EXPECT_EQ(reader.WorkBudget(), ProjectWorkBudget(doc.file.bytes().size()));
  FreeCompoundTables(doc.ctx);
}

}  // namespace
}  // namespace zurn
