// Infected documents cured the way a user sees it: the check finds the virus,
// the remover the check's fields choose runs, the file is checked again, and
// so on until the check no longer finds the virus. Afterwards the file has its
// old length, only the bytes the removal is meant to change differ, and an
// independent reader still accepts it with every stream at its old size.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/base/byte_order.h"
#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "tests/support/compound_builder.h"
#include "tests/support/cure_loop.h"
#include "tests/support/excel_builder.h"
#include "tests/support/olefile_listing.h"
#include "tests/support/test_records.h"
#include "tests/support/vba_builder.h"
#include "tests/support/word6_builder.h"
#include "tests/support/word97_builder.h"

namespace zurn {
namespace {

using test::BuiltEntry;
using test::CompoundLayout;

// One signature shared by the database record and every infected byte range below.
const auto kSig = test::SeededSignature(4242);
// Offsets inside a 128-byte compound-file directory entry: 116 holds the starting sector and 120
// the stream size.
constexpr uint32_t kDirStartField = 116;
constexpr uint32_t kDirSizeField = 120;

// A document as the per-file check holds it: the file, the database, the flags
// and one context, with the template decision taken from the file's name.
struct UserFile {
  // DecideTemplateClearing sets the flags from the file name, as the per-file check does. A name
  // ending in .DOC or .XLS is what lets the template bit be cleared in the tests below.
  UserFile(std::vector<uint8_t> bytes, const char* name) : file(std::move(bytes)) {
    table.records = {test::MakeRecord(kSig, "Test.Cure")};
    DecideTemplateClearing(flags, name);
  }
  CheckResult Check() {
    // Resets the result before each pass, so a pass is never judged by what the previous one left
    // in the context.
    ctx.result = CheckResult::NotChecked;
    CheckDocument(ctx);
    return ctx.result;
  }
  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  ScanContext ctx{file, table, flags};
};

// File offsets the removal may change.
class Allowed {
 public:
  // Holds a reference only, so the layout must outlive this object.
  explicit Allowed(const CompoundLayout& layout) : layout_(layout) {}
  // Bytes [from, to) of a stream.
  Allowed& Stream(const BuiltEntry& e, uint32_t from, uint32_t to) {
    // Maps each stream position to its file offset through the layout, so scattered chains and
    // mini-sectors are followed correctly.
    for (uint32_t p = from; p < to; ++p) offsets_.insert(layout_.StreamByteOffset(e, p));
    return *this;
  }
  // Every byte of the sectors (or mini-sectors) the stream occupies.
  Allowed& Units(const BuiltEntry& e) {
    // Covers the whole last sector, not just the stream's size. Example: a 700-byte stream in
    // regular sectors with a two-sector chain allows 1024 positions; a 200-byte mini-stream entry
    // allows 4 × 64 = 256.
    return Stream(e, 0, static_cast<uint32_t>(e.chain.size()) * (e.inMini ? 64 : 512));
  }
  // Bytes [from, to) of a directory entry.
  Allowed& DirEntry(const BuiltEntry& e, uint32_t from, uint32_t to) {
    for (uint32_t p = from; p < to; ++p) offsets_.insert(layout_.DirEntryOffset(e.index) + p);
    return *this;
  }
  void ExpectOnlyThese(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) const {
    ASSERT_EQ(after.size(), before.size()) << "the file's length changed";
    size_t stray = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      // Short-circuit means stray grows only for a changed byte outside the allowed set. All of
      // them are counted, but only the first ten are reported.
      if (before[i] != after[i] && !offsets_.count(i) && ++stray <= 10) {
        ADD_FAILURE() << "byte " << i << " changed outside the removal's ranges";
      }
    }
    EXPECT_EQ(stray, 0u);
  }

 private:
  const CompoundLayout& layout_;
  std::set<uint64_t> offsets_;
};

// The independent reader accepts the file and sees every stream of the layout
// at its built size, or at the size `changed` gives for it; `renamed` maps a
// leading path part to the name the removal gave it.
void ExpectReadableWithSizes(const std::vector<uint8_t>& bytes, const CompoundLayout& layout,
                             const std::map<std::string, uint32_t>& changed = {},
                             const std::pair<std::string, std::string>& renamed = {}) {
  // A missing olefile skips the test; a refusal fails it.
  const test::OlefileListing listing = test::ListWithOlefile(bytes);
  if (listing.status == test::kOlefileMissing) GTEST_SKIP() << "/usr/bin/python3 has no olefile";
  ASSERT_EQ(listing.status, 0) << "olefile refused the cured document";
  size_t streams = 0;
  for (const auto& e : layout.entries) {
    if (e.isStorage) continue;
    ++streams;
    std::string path = e.path;
    // rfind with position 0 is a starts-with test. Example: with {"Macros", "@acros"},
    // "Macros/VBA/MODULE1" becomes "@acros/VBA/MODULE1".
    if (!renamed.first.empty() && path.rfind(renamed.first + "/", 0) == 0) {
      path = renamed.second + path.substr(renamed.first.size());
    }
    // Changed sizes are looked up by the built path, before any renaming.
    const auto it = changed.find(e.path);
    EXPECT_EQ(listing.SizeOf(path), it == changed.end() ? e.size : it->second) << path;
  }
  EXPECT_EQ(listing.streams.size(), streams);
}

// Filler with the signature copied over it at position at, so at plus the signature length must
// not exceed n.
std::vector<uint8_t> Infected(size_t n, size_t at, uint8_t seed) {
  auto v = test::FillerBytes(n, seed);
  std::copy(kSig.begin(), kSig.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
  return v;
}

TEST(CureEndToEnd, Word6TwoInfectedMacrosGoInTwoPasses) {
  // Runs once with the document in regular sectors and once in the mini-stream.
  for (bool mini : {false, true}) {
    SCOPED_TRACE(mini ? "mini-stream" : "regular sectors");
    test::Word6Document d;
    d.inMini = mini;
    d.dot = true;  // the template bit, cleared for a file named .DOC
    // Keep is clean; AutoOpen has the signature at byte 40 of its 200 bytes, and FileSave at byte
    // 0 of its 90 bytes.
    d.macros = {test::MakeMacro("Keep", test::FillerBytes(60, 1)),
                test::MakeMacro("AutoOpen", Infected(200, 40, 2), 0x5A),
                test::MakeMacro("FileSave", Infected(90, 0, 3))};
    d.macros[1].string1 = 0;
    d.strings = {"auto"};
    const test::Word6Built built = test::BuildWord6(d);
    // The .DOC name sets the flags so that the template bit set above is cleared during removal.
    UserFile f(built.file, "LETTER.DOC");
    ASSERT_EQ(f.Check(), CheckResult::Infected);

    const test::CureRun run = test::RunCureLoop(f.ctx);
    ASSERT_FALSE(run.hitPassLimit);
    // Each pass removes one infected macro, so two infected macros take two passes before the
    // check finds the file clean.
    EXPECT_EQ(run.removals,
              (std::vector<RemovalResult>{RemovalResult::MacroRemoved, RemovalResult::MacroRemoved}));
    EXPECT_EQ(run.finalResult, CheckResult::Clean);
    EXPECT_EQ(run.removalStatus, kMacroRemoved);

    const auto& after = f.file.bytes();
    const auto& wd = built.WordDocument();
    const auto stream = built.StreamIn(after);
    // Bit 0 of the FIB flags byte, the template bit set by d.dot, is cleared.
    EXPECT_EQ(stream[kFibFlags] & 1, 0);
    // Two entries, the names AutoOpen and FileSave, and the string "auto".
    EXPECT_EQ(LoadU32(stream.data() + kFib6FcCmds + 4),
              built.lcbCmds - 2 * 24 - (4 + 8) - (4 + 8) - (1 + 4 + 2));
    // Allowed: the command table, the flags byte, the length half of the fcCmds/lcbCmds pair, and
    // the text of the two infected macros, at their 200 and 90 bytes.
    Allowed allowed(built.layout);
    allowed.Stream(wd, built.fcCmds, built.fcCmds + built.lcbCmds)
        .Stream(wd, kFibFlags, kFibFlags + 1)
        .Stream(wd, kFib6FcCmds + 4, kFib6FcCmds + 8)
        .Stream(wd, built.textOffsets[1], built.textOffsets[1] + 200)
        .Stream(wd, built.textOffsets[2], built.textOffsets[2] + 90);
    allowed.ExpectOnlyThese(built.file, after);
    // No stream changes size: removal overwrites bytes inside each stream.
    ExpectReadableWithSizes(after, built.layout);
  }
}

// One module per entry of infected, named MODULE1 upward, with descriptor ids from 20 and one
// macro name each. An infected module carries the signature at byte 100 of its 500-byte tail.
test::Word97Document Word97WithModules(std::vector<bool> infected, bool tableInMini) {
  test::Word97Document d;
  d.scattered = true;
  d.tableInMini = tableInMini;
  d.dot = true;
  for (size_t i = 0; i < infected.size(); ++i) {
    const std::string module = "MODULE" + std::to_string(i + 1);
    d.table.descriptorIds.push_back(static_cast<uint16_t>(20 + i));
    d.table.names.push_back({static_cast<uint16_t>(20 + i), "Project." + module + ".Macro"});
    const auto tail = infected[i] ? Infected(500, 100, static_cast<uint8_t>(i)) : test::FillerBytes(500, 9);
    d.modules.push_back({module, test::BuildVbaModuleStream(tail).bytes});
  }
  return d;
}

TEST(CureEndToEnd, Word97TwoInfectedMacrosGoOnePerPass) {
  struct Case {
    const char* what;
    std::vector<bool> infected;
    bool tableInMini;
    std::vector<RemovalResult> removals;
    CheckResult finalResult;
    // true when the last removal cut off the whole command table and disabled the project instead
    // of removing one entry.
    bool cutOff;  // the last macro went with the whole command table
  } cases[] = {
      {"a clean macro stays", {true, false, true}, false,
       {RemovalResult::MacroRemoved, RemovalResult::MacroRemoved}, CheckResult::Clean, false},
      {"a clean macro stays, table in the mini-stream", {true, false, true}, true,
       {RemovalResult::MacroRemoved, RemovalResult::MacroRemoved}, CheckResult::Clean, false},
      {"no macro stays", {true, true}, false,
       {RemovalResult::MacroRemoved, RemovalResult::MacrosDisabled}, CheckResult::NoMacros, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::BuiltWord97 built = test::BuildWord97Document(Word97WithModules(c.infected, c.tableInMini));
    UserFile f(built.file, "MEMO.DOC");
    ASSERT_EQ(f.Check(), CheckResult::Infected);

    const test::CureRun run = test::RunCureLoop(f.ctx);
    ASSERT_FALSE(run.hitPassLimit);
    EXPECT_EQ(run.removals, c.removals);
    EXPECT_EQ(run.finalResult, c.finalResult);
    // The loop's final status is the one matching the last removal in the case.
    EXPECT_EQ(run.removalStatus, ToStatus(c.removals.back()));

    const auto& layout = built.layout;
    const auto& after = f.file.bytes();
    const uint64_t fib = built.FibOffset();
    EXPECT_EQ(after[fib + kFibFlags] & 1, 0);
    // A cut-off table is left with length 2; otherwise the two removed 24-byte entries shorten it
    // by 48.
    EXPECT_EQ(LoadU32(after.data() + fib + kFib97LcbCmds), c.cutOff ? 2 : built.lcbCmds - 2 * 24);
    Allowed allowed(layout);
    const auto& wd = layout.Entry("WordDocument");
    // Allowed: the whole command table in 1Table, the template bit, the 8-byte fcCmds/lcbCmds
    // pair, and the first byte of the Macros directory entry, which the rename changes.
    allowed.Stream(layout.Entry("1Table"), built.fcCmds, built.fcCmds + built.lcbCmds)
        .Stream(wd, kFibFlags, kFibFlags + 1)
        .Stream(wd, kFib97FcCmds, kFib97FcCmds + 8)
        .DirEntry(layout.Entry("Macros"), 0, 1);
    std::map<std::string, uint32_t> wipedSizes;
    auto readable = after;
    for (size_t i = 0; i < c.infected.size(); ++i) {
      if (!c.infected[i]) continue;
      const auto& module = layout.Entry("Macros/VBA/MODULE" + std::to_string(i + 1));
      // For each wiped module: every byte of its sectors, plus its directory entry from the start
      // field through the end of the size field (bytes 116 to 123).
      allowed.Units(module).DirEntry(module, kDirStartField, kDirSizeField + 4);
      // The wiped module is expected at size 0 in the listing.
      wipedSizes[module.path] = 0;
      // The wiped module's entry says start -1 (free) with size 0; a strict
      // reader wants -2 (end of chain) for an empty stream, so the copy it
      // reads has that one field changed.
      EXPECT_EQ(LoadI32(after.data() + layout.DirEntryOffset(module.index) + kDirStartField), -1);
      StoreU32(readable.data() + layout.DirEntryOffset(module.index) + kDirStartField, 0xFFFFFFFEu);
    }
    allowed.ExpectOnlyThese(built.file, after);
    // A first name byte of 0x40 ('@') turns the storage name Macros into @acros.
    const bool renamed = after[layout.DirEntryOffset(layout.Entry("Macros").index)] == 0x40;
    EXPECT_EQ(renamed, c.cutOff) << "only the final step hides the macro storage";
    ExpectReadableWithSizes(readable, layout, wipedSizes,
                            renamed ? std::pair<std::string, std::string>{"Macros", "@acros"}
                                    : std::pair<std::string, std::string>{});
  }
}

TEST(CureEndToEnd, Excel97InfectedModuleIsWipedAndTheProjectDisabled) {
  test::CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().Record(0x0042, 2).ObProj().Eof().bytes());
  test::AddVbaProject(b, "_VBA_PROJECT_CUR",
                      {{"Module1", test::BuildVbaModuleStream(Infected(900, 300, 1)).bytes},
                       {"Module2", test::BuildVbaModuleStream(test::FillerBytes(400, 2)).bytes}});
  const auto original = b.Build();
  const auto& layout = b.layout();
  // The .XLS name takes the same template-clearing path as a document file.
  UserFile f(original, "BUDGET.XLS");
  ASSERT_EQ(f.Check(), CheckResult::Infected);

  const test::CureRun run = test::RunCureLoop(f.ctx);
  ASSERT_FALSE(run.hitPassLimit);
  EXPECT_EQ(run.removals, std::vector<RemovalResult>{RemovalResult::MacroRemoved});
  // Only Module1 is infected. Disabling the project leaves no macros to find, so the final check
  // says NoMacros rather than Clean.
  EXPECT_EQ(run.finalResult, CheckResult::NoMacros);
  EXPECT_EQ(run.removalStatus, kMacroRemoved);

  const auto& module = layout.Entry("_VBA_PROJECT_CUR/VBA/Module1");
  const uint32_t obProj = 20 + 6;  // after Bof (4 + 16) and one 2-byte record
  Allowed allowed(layout);
  // Allowed: all of Module1 and the 4 bytes at obProj in Workbook. Module2 must stay untouched.
  allowed.Stream(module, 0, module.size).Stream(layout.Entry("Workbook"), obProj, obProj + 4);
  allowed.ExpectOnlyThese(original, f.file.bytes());
  // Module1 keeps its size: it is overwritten, not emptied in the directory.
  ExpectReadableWithSizes(f.file.bytes(), layout);
}

TEST(CureEndToEnd, Excel97TwoInfectedModulesGoOnePerPass) {
  test::CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().Record(0x0042, 2).ObProj().Eof().bytes());
  test::AddVbaProject(b, "_VBA_PROJECT_CUR",
                      {{"Module1", test::BuildVbaModuleStream(Infected(900, 300, 1)).bytes},
                       {"Module2", test::BuildVbaModuleStream(Infected(700, 10, 2)).bytes}});
  const auto original = b.Build();
  UserFile f(original, "BUDGET.XLS");
  // No check is run first; the loop runs the checks itself.
  const test::CureRun run = test::RunCureLoop(f.ctx);
  ASSERT_FALSE(run.hitPassLimit);
  EXPECT_EQ(run.removals,
            (std::vector<RemovalResult>{RemovalResult::MacroRemoved, RemovalResult::MacroRemoved}));
  EXPECT_EQ(run.finalResult, CheckResult::NoMacros);
  EXPECT_EQ(run.removalStatus, kMacroRemoved);
}

TEST(CureEndToEnd, Excel5InfectedModuleIsBlanked) {
  test::Excel5Module m;
  m.entryCount = 3;
  // The signature sits at byte 1200 of the 3000-byte module text.
  m.text = Infected(3000, 1200, 4);
  const char* const path = "_VBA_PROJECT/0a1b2c3d4";
  test::CompoundBuilder b;
  b.AddStream("Book", test::BiffStream().Bof().Anchor().Eof().bytes());
  b.AddStream("_VBA_PROJECT/dir", test::FillerBytes(100));
  b.AddStream(path, m.Build());
  const auto original = b.Build();
  const auto& layout = b.layout();
  UserFile f(original, "SALES.XLS");
  ASSERT_EQ(f.Check(), CheckResult::Infected);

  const test::CureRun run = test::RunCureLoop(f.ctx);
  ASSERT_FALSE(run.hitPassLimit);
  EXPECT_EQ(run.removals, std::vector<RemovalResult>{RemovalResult::MacroRemoved});
  EXPECT_EQ(run.finalResult, CheckResult::NoMacros);

  // The header byte, the entries and the text: all inside the module.
  const auto& module = layout.Entry(path);
  Allowed allowed(layout);
  // Allowed: the header byte at offset 1, the three 12-byte entries (36 bytes) after the two bytes
  // at EntriesPos(), and the 3000 text bytes.
  allowed.Stream(module, 1, 2)
      .Stream(module, m.EntriesPos() + 2, m.EntriesPos() + 2 + 3 * 12)
      .Stream(module, m.TextPos(), m.TextPos() + 3000);
  allowed.ExpectOnlyThese(original, f.file.bytes());
  ExpectReadableWithSizes(f.file.bytes(), layout);
}

}  // namespace
}  // namespace zurn

namespace zurn {
namespace {

// Source text of a module with the signature at `at`, as a virus puts its code there.
std::vector<uint8_t> InfectedSource(size_t at) {
  std::string text = "Attribute VB_Name = \"Module\"\r\n";
  // The text is 30 header bytes plus 28 bytes for each of P0–P9 and 30 for each of P10–P59, 1810
  // in all. The offsets 700 and 1500 used below fall inside it, and the signature overwrites bytes
  // without changing the length.
  for (int i = 0; i < 60; ++i) text += "Sub P" + std::to_string(i) + "()\r\n  x = " + std::to_string(i) + "\r\nEnd Sub\r\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  std::copy(kSig.begin(), kSig.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// Adds a check that also runs the VBA project search; the constructor and members come from
// UserFile.
struct ProjectUserFile : UserFile {
  using UserFile::UserFile;
  CheckResult CheckWithProjects() {
    ctx.result = CheckResult::NotChecked;
    CheckDocumentWithProjects(ctx);
    return ctx.result;
  }
};

TEST(CureEndToEnd, PublishedLayoutWorkbookModulesAreWipedOnePerPass) {
  // Module1 carries the signature in its decompressed source only (regular,
  // scattered sectors); Module2 in its stored cache part (mini-stream).
  std::vector<uint8_t> cache = test::FillerBytes(200, 9);
  // The signature at byte 50 of the 200 cache bytes.
  std::copy(kSig.begin(), kSig.end(), cache.begin() + 50);
  test::CompoundBuilder b;
  b.SetScatteredChains(true);
  b.AddStream("Workbook", test::BiffStream().Bof().Record(0x0042, 2).ObProj().Eof().bytes());
  test::PublishedModule one{"Module1", InfectedSource(1500), 4500};
  test::PublishedModule two{"Module2", test::Text("Attribute VB_Name = \"Module2\"\r\n")};
  two.cache = cache;
  test::AddPublishedProject(b, "_VBA_PROJECT_CUR", {one, two});
  const auto original = b.Build();
  const auto& layout = b.layout();

  ProjectUserFile f(original, "BUDGET.XLS");
  // Only the project search decompresses source, so the classic check must not report this file.
  EXPECT_NE(f.Check(), CheckResult::Infected) << "the inspectors of the classic layout miss it";
  ASSERT_EQ(f.CheckWithProjects(), CheckResult::Infected);
  // The first find comes from Module1's decompressed source.
  EXPECT_EQ(f.ctx.foundIn, FoundIn::VbaSource);
  EXPECT_STREQ(f.ctx.VirusName(), "Test.Cure");

  const test::CureRun run = test::RunCureLoop(f.ctx, 16, true);
  ASSERT_FALSE(run.hitPassLimit);
  EXPECT_EQ(run.removals,
            (std::vector<RemovalResult>{RemovalResult::MacroRemoved, RemovalResult::MacroRemoved}));
  EXPECT_NE(run.finalResult, CheckResult::Infected);
  EXPECT_EQ(run.removalStatus, kMacroRemoved);
  // foundIn keeps the last pass's value, so it shows where the second find came from.
  EXPECT_EQ(f.ctx.foundIn, FoundIn::VbaStored) << "the second pass found Module2 by its stored bytes";

  // Same Workbook layout as the Excel 97 tests, so the obProj field sits at the same offset.
  const uint32_t obProj = 20 + 6;
  Allowed allowed(layout);
  for (const char* m : {"_VBA_PROJECT_CUR/VBA/Module1", "_VBA_PROJECT_CUR/VBA/Module2"}) {
    const auto& e = layout.Entry(m);
    allowed.Stream(e, 0, e.size);
    // Both modules are zeroed over their whole built size, through whichever sectors hold them.
    for (uint32_t p = 0; p < e.size; ++p) EXPECT_EQ(f.file.bytes()[layout.StreamByteOffset(e, p)], 0) << m;
  }
  allowed.Stream(layout.Entry("Workbook"), obProj, obProj + 4);
  allowed.ExpectOnlyThese(original, f.file.bytes());
  ExpectReadableWithSizes(f.file.bytes(), layout);
}

TEST(CureEndToEnd, PublishedLayoutWord97ModuleIsWipedAndTheProjectDisabled) {
  test::Word97Document d = test::ThreeMacroDocument({}, false, true, false);
  // Only MODULE2 is infected, at byte 700 of its source.
  d.published = {{"MODULE1", test::Text("Attribute VB_Name = \"MODULE1\"\r\nSub AutoOpen()\r\nEnd Sub\r\n")},
                 {"MODULE2", InfectedSource(700)},
                 {"MODULE3", test::Text("Attribute VB_Name = \"MODULE3\"\r\n")}};
  const test::BuiltWord97 w = test::BuildWord97Document(d);
  ProjectUserFile f(w.file, "LETTER.DOC");
  ASSERT_EQ(f.CheckWithProjects(), CheckResult::Infected);
  EXPECT_EQ(f.ctx.foundIn, FoundIn::VbaSource);

  const test::CureRun run = test::RunCureLoop(f.ctx, 16, true);
  ASSERT_FALSE(run.hitPassLimit);
  // One pass suffices: disabling the project and cutting off the command table removes every macro
  // at once.
  EXPECT_EQ(run.removals, std::vector<RemovalResult>{RemovalResult::MacrosDisabled});
  EXPECT_NE(run.finalResult, CheckResult::Infected);
  EXPECT_EQ(run.removalStatus, kMacrosDisabled);

  const auto& module = w.layout.Entry("Macros/VBA/MODULE2");
  const auto& wd = w.layout.Entry("WordDocument");
  Allowed allowed(w.layout);
  // MODULE2's directory entry is not in the allowed set, so its start and size must stay as built.
  // That is why the listing below expects every stream at its old size.
  allowed.Units(module)
      .DirEntry(w.layout.Entry("Macros"), 0, 1)
      .Stream(wd, kFibFlags, kFibFlags + 1)
      .Stream(wd, kFib97FcCmds, kFib97FcCmds + 8);
  allowed.ExpectOnlyThese(w.file, f.file.bytes());
  for (uint32_t p = 0; p < module.size; ++p) EXPECT_EQ(f.file.bytes()[w.layout.StreamByteOffset(module, p)], 0);
  EXPECT_EQ(LoadU32(f.file.bytes().data() + w.FibOffset() + kFib97LcbCmds), 2u) << "command table cut off";
  // Only the storage name changes: every stream must be found under @acros at its built size.
  ExpectReadableWithSizes(f.file.bytes(), w.layout, {}, {"Macros", "@acros"});
}

}  // namespace
}  // namespace zurn
