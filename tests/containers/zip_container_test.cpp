// Zip files and Office Open XML packages through the container check: where
// macro code is found and said, what is never inflated, and how damage,
// encryption and every limit end (never clean).

#include <gtest/gtest.h>

#include <string>

#include "engine/containers/container_check.h"
#include "engine/containers/zip_reader.h"
#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "tests/support/ooxml_builder.h"
#include "tests/support/test_records.h"
#include "tests/support/zip_builder.h"

namespace zurn::containers {
namespace {

using test::ZipMember;

// Every infected sample carries this one signature, and the table built in Checked holds only it,
// named Test.Ooxml; kSigBytes holds the same bytes as a vector for ModuleSource.
const auto kSig = test::SeededSignature(2201);
const std::vector<uint8_t> kSigBytes(kSig.begin(), kSig.end());

// Builds a VBA project part with one module, Module1, whose source holds the signature when
// infected and is empty otherwise.
std::vector<uint8_t> Project(bool infected) {
  return test::BuildVbaProjectPart({{"Module1", test::ModuleSource(infected ? kSigBytes : std::vector<uint8_t>{})}});
}

// Puts that project into a Word package as word/vbaProject.bin; deflate picks a compressed or a
// stored member, so both ways of reading a member get used.
std::vector<uint8_t> Docm(bool infected, bool deflate = true) {
  return test::BuildZip(test::WordPackageParts({{"word/vbaProject.bin", Project(infected), deflate}}));
}

// Runs the whole check in its constructor, so a test can read ctx and flags as soon as it is
// built. Members are built in declaration order, so file, table and flags exist before ctx binds
// them, and the body runs after all of them.
struct Checked {
  explicit Checked(std::vector<uint8_t> bytes, ContainerLimits limits = {}) : file(std::move(bytes)) {
    table.records.push_back(test::MakeRecord(kSig, "Test.Ooxml"));
    // The table is prepared after its only record is added and before any check.
    table.Prepare();
    // CheckDocumentWithProjects is the check handed to the container code for the documents it
    // reaches; limits default to ContainerLimits{}.
    CheckWithContainers(ctx, &CheckDocumentWithProjects, limits);
  }
  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  ScanContext ctx{file, table, flags};
};

TEST(ZipContainer, MacroCodeOfAPackageIsFoundWithThePartItLiesIn) {
  for (const bool deflate : {true, false}) {
    Checked d(Docm(true, deflate));
    ASSERT_EQ(d.ctx.result, CheckResult::Infected);
    EXPECT_STREQ(d.ctx.VirusName(), "Test.Ooxml");
    EXPECT_EQ(d.ctx.inner, "word/vbaProject.bin");
    EXPECT_EQ(d.ctx.foundIn, FoundIn::VbaSource);
    EXPECT_NE(d.flags.removalStatus, kNotRemovable);  // a member of the file's own zip can be cured
  }
  // Macros searched and nothing found: clean; a package without macros: no macros.
  EXPECT_EQ(Checked(Docm(false)).ctx.result, CheckResult::Clean);
  EXPECT_EQ(Checked(test::BuildZip(test::WordPackageParts({}))).ctx.result, CheckResult::NoMacros);
  // An empty zip with no members is still read as a zip: NoMacros, not damage or NotCompound.
  EXPECT_EQ(Checked(test::BuildZip({})).ctx.result, CheckResult::NoMacros);
}

TEST(ZipContainer, MacroSheetsAreSearchedAsCodeAndOtherPartsAreNot) {
  std::vector<uint8_t> sheet = test::Text("<xm:macrosheet><f>=EXEC(\"calc\")</f>");
  sheet.insert(sheet.end(), kSig.begin(), kSig.end());
  // Both an .xml part and a part with an upper-case .BIN name under xl/macrosheets/ are taken as
  // macro sheets.
  for (const char* name : {"xl/macrosheets/sheet1.xml", "xl/macrosheets/Sheet2.BIN"}) {
    Checked d(test::BuildZip({{"xl/workbook.xml", test::Text("<workbook/>")}, {name, sheet}}));
    ASSERT_EQ(d.ctx.result, CheckResult::Infected) << name;
    EXPECT_EQ(d.ctx.inner, name);
    EXPECT_EQ(d.ctx.foundIn, FoundIn::MacroInspection);
    // A macro-sheet finding comes from macro inspection and, unlike a VBA project in the file's
    // own zip, is marked not removable.
    EXPECT_EQ(d.flags.removalStatus, kNotRemovable);
  }
  Checked clean(test::BuildZip({{"xl/macrosheets/sheet1.xml", test::Text("<xm:macrosheet/>")}}));
  EXPECT_EQ(clean.ctx.result, CheckResult::Clean);
  // The signature in document text is no macro code.
  Checked text(test::BuildZip({{"word/document.xml", sheet}}));
  // The same bytes under word/document.xml give NoMacros, so the part's path, not its content,
  // decides whether it is searched as code.
  EXPECT_EQ(text.ctx.result, CheckResult::NoMacros);
}

TEST(ZipContainer, NestedContainersAreFollowedAndTheirVirusIsNotRemovable) {
  const auto inner = Docm(true);
  Checked d(test::BuildZip({{"backup/readme.txt", test::Text("old files")},
                            {"backup/minutes.docm", inner},
                            {"backup/more.zip", test::BuildZip({{"a.docm", inner}})}}));
  ASSERT_EQ(d.ctx.result, CheckResult::Infected);
  // Of the two infected copies, the direct .docm is the one named, with the member path inside it
  // appended after a slash.
  EXPECT_EQ(d.ctx.inner, "backup/minutes.docm/word/vbaProject.bin");
  // The virus lies in a nested package rather than in a member of the file's own zip, so it is
  // marked not removable.
  EXPECT_EQ(d.flags.removalStatus, kNotRemovable);

  // An OLE2 document (no container) inside a zip is checked as itself.
  Checked ole(test::BuildZip({{"x/project.bin", Project(true)}}));
  EXPECT_EQ(ole.ctx.inner, "x/project.bin");
}

TEST(ZipContainer, EveryLimitEndsNotCheckedWithItsReason) {
  // A compound file's head, then 64 MiB of zeros: deflated to a few KiB.
  std::vector<uint8_t> bomb = Project(false);
  // 64u << 20 is 67,108,864 bytes: the project's bytes come first and resize fills the rest with
  // zeros.
  bomb.resize(64u << 20, 0);
  ContainerLimits few;
  few.maxPartsPerContainer = 3;
  ContainerLimits shallow;
  // deep holds d.docm inside 2.zip inside 1.zip inside the outer zip, which a maxDepth of 2 stops;
  // many has five parts against a limit of 3.
  shallow.maxDepth = 2;
  std::vector<ZipMember> many;
  for (int i = 0; i < 5; ++i) many.push_back({"p" + std::to_string(i), test::Text("x")});
  const auto deep = test::BuildZip({{"1.zip", test::BuildZip({{"2.zip", test::BuildZip({{"d.docm", Docm(false)}})}})}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ContainerLimits limits;
    const char* reason;
  } cases[] = {
      {"ratio", test::BuildZip({{"word/vbaProject.bin", bomb}}), {}, "times its stored size"},
      {"parts", test::BuildZip(many), few, "parts in one container"},
      {"depth", deep, shallow, "nested deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked d(c.bytes, c.limits);
    EXPECT_EQ(d.ctx.result, CheckResult::NotChecked);
    // Reasons are matched as substrings, and the full reason is printed when one does not match.
    EXPECT_NE(d.ctx.notCheckedReason.find(c.reason), std::string::npos) << d.ctx.notCheckedReason;
  }
}

TEST(ZipContainer, DamageAndEncryptionAreNeverClean) {
  auto truncated = Docm(false);
  // Cutting 30 bytes off the end takes away the zip's tail, where its central directory ends.
  truncated.resize(truncated.size() - 30);
  // The member is stored, not deflated, so a flipped byte lands in the data the CRC covers; the
  // reason only has to name the member.
  auto badCrc = test::BuildZip({{"word/vbaProject.bin", Project(false), /*deflate=*/false}});
  badCrc[200] ^= 0x55;  // inside the stored compound file
  const auto encrypted = test::BuildZip({{"word/vbaProject.bin", Project(false), true, /*encrypt=*/true}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {{"truncated", truncated, "damaged zip"},
               {"crc", badCrc, "word/vbaProject.bin"},
               {"encrypted", encrypted, "encrypted zip member word/vbaProject.bin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked d(c.bytes);
    EXPECT_EQ(d.ctx.result, CheckResult::NotChecked);
    EXPECT_NE(d.ctx.notCheckedReason.find(c.reason), std::string::npos) << d.ctx.notCheckedReason;
  }
  // What was found before the encrypted member still counts.
  Checked found(test::BuildZip(
      {{"a/vbaProject.bin", Project(true)}, {"b/vbaProject.bin", Project(false), true, /*encrypt=*/true}}));
  EXPECT_EQ(found.ctx.result, CheckResult::Infected);
}

TEST(ZipContainer, OnlyZipHeadsAreRecognisedAndOtherFilesKeepTheirResult) {
  EXPECT_TRUE(RecogniseZip(test::BuildZip({})));
  EXPECT_TRUE(RecogniseZip(Docm(false)));
  // Two letters alone, or text that merely starts with them, are not taken for a zip head.
  EXPECT_FALSE(RecogniseZip(test::Text("PK")));
  EXPECT_FALSE(RecogniseZip(test::Text("PKZIP is a program")));
  // A file that is neither a zip nor a compound document gives NotCompound.
  EXPECT_EQ(Checked(test::Text("plain text, not a document")).ctx.result, CheckResult::NotCompound);
}

}  // namespace
}  // namespace zurn::containers
