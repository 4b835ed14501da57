// The readers on real files written by Office: what each hands over, and
// that no other file gives anything or fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/containers/reader_run.h"
#include "tests/support/test_paths.h"

namespace zurn::containers::test {
namespace {

// Requires more than 512 bytes before it reads the first four. Shorter inputs return false without
// indexing past their end.
bool IsCompound(const std::vector<uint8_t>& b) {
  return b.size() > 512 && b[0] == 0xD0 && b[1] == 0xCF && b[2] == 0x11 && b[3] == 0xE0;
}

// For each file, every reader that recognises it is run, and the "kind:name" list of what they
// hand over is compared with the table. A file missing from the table must give nothing.
TEST(RealContainers, EachReaderFindsWhatOfficePutThereAndNothingElse) {
  const std::string root = ContainersDir();
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no real containers beside the corpus";
  // File -> "kind:inner name" of every document handed over.
  const std::map<std::string, std::vector<std::string>> expected{
      {"excel4-macros/excel4_sample_macro.xlt", {"excel4:Workbook/Macro1"}},
      {"excel4-macros/excel4_sample_macro.slk", {"sylk:formulas"}},
      {"oleobj/embedded-simple-2007.ppt", {"powerpoint:PowerPoint Document/record@37067"}},
      {"oleobj/embedded-simple-2007.pps", {"powerpoint:PowerPoint Document/record@37067"}},
      {"oleobj/embedded-simple-2007.pot", {"powerpoint:PowerPoint Document/record@36871"}},
      {"oleobj/sample_with_lnk_file.ppt", {"powerpoint:PowerPoint Document/record@4277"}},
      {"oleobj/sample_with_lnk_file.pps", {"powerpoint:PowerPoint Document/record@4305"}},
      {"oleobj/embedded-simple-2007.xml", {"officexml:word/embeddings/oleObject1.bin"}},
      // The .emz picture is gzip: handed on to the archive reader, which finds a picture in it.
      {"oleobj/embedded-simple-2007-as2003.xml", {"officexml:oledata.mso", "officexml:wordml://06000001.emz"}},
      {"rtfobj/issue_251.rtf", {"rtf:object1"}},
      // Zip members that may be documents (by their first bytes) and macro sheets.
      {"excel4-macros/excel4_sample_macro.xlsb", {"zip:xl/macrosheets/sheet1.bin", "zip:xl/macrosheets/binaryIndex1.bin"}},
      {"excel4-macros/excel4_sample_macro.xlsm", {"zip:xl/macrosheets/sheet1.xml"}},
      {"excel4-macros/excel4_sample_macro.xltm", {"zip:xl/macrosheets/sheet1.xml"}},
      {"oleobj/embedded-simple-2007.docm", {"zip:word/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.docx", {"zip:word/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.dotm", {"zip:word/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.dotx", {"zip:word/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.potm", {"zip:ppt/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.potx", {"zip:ppt/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.ppsm", {"zip:ppt/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.ppsx", {"zip:ppt/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.pptm", {"zip:ppt/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.pptx", {"zip:ppt/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.xlam", {"zip:xl/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.xlsb", {"zip:xl/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.xlsm", {"zip:xl/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.xlsx", {"zip:xl/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.xltm", {"zip:xl/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-simple-2007.xltx", {"zip:xl/embeddings/oleObject1.bin"}},
      {"oleobj/embedded-unicode-2007.docx", {"zip:word/embeddings/oleObject1.bin"}},
  };
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Notes and tables kept beside the samples are neither read nor counted.
    if (!entry.is_regular_file() || entry.path().extension() == ".md" || entry.path().extension() == ".tsv") continue;
    ++files;
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    const std::vector<uint8_t> bytes = zurn::test::ReadBytes(entry.path().string());
    // Readers see at most the first kRecogniseBytes bytes when deciding; a shorter file gives a
    // shorter span.
    const std::span<const uint8_t> head(bytes.data(), std::min(bytes.size(), kRecogniseBytes));
    std::vector<std::string> found;
    // Every recognising reader runs, not only the first. A file that two readers take lists the
    // documents of both, in table order.
    for (const ContainerReader& reader : AllContainerReaders()) {
      if (!reader.recognise(head)) continue;
      const ReaderRun run = RunReader(reader.kind, bytes);
      // issue_251.rtf's object is cut short on purpose.
      const ReadStatus status = name == "rtfobj/issue_251.rtf" ? ReadStatus::Damaged : ReadStatus::Done;
      EXPECT_EQ(run.outcome.status, status) << name << " " << reader.kind << ": " << run.outcome.reason;
      for (const InnerDocument& d : run.documents) {
        found.push_back(std::string(reader.kind) + ":" + d.name);
        if (reader.kind == "excel4") {
          EXPECT_TRUE(d.macroCode);
          // From the sheet's BOF to its EOF.
          ASSERT_GE(d.bytes.size(), 8u);
          EXPECT_EQ(d.bytes[0], 0x09);
          EXPECT_EQ(d.bytes[1], 0x08);
          EXPECT_EQ(d.bytes[d.bytes.size() - 4], 0x0A);
        } else if (reader.kind == "sylk") {
          // The Auto_Open name's formula, then the cells'.
          EXPECT_TRUE(d.macroCode);
          // Compared whole: the reference comes first, then one formula per line, each ending in a
          // newline.
          EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()),
                    "R1C1\nALERT(\"This is a sample Excel 4 macro\")\nHALT()\n");
        } else if (status == ReadStatus::Done && d.name.ends_with(".emz")) {
          EXPECT_TRUE(RunReader("compressed", d.bytes).documents.empty()) << name << " " << d.name;
        } else if (status == ReadStatus::Done && !d.macroCode) {
          EXPECT_TRUE(IsCompound(d.bytes)) << name << " " << d.name;
        }
      }
    }
    // Vectors compare element by element, so both the order and the count of documents must match
    // the table.
    const auto want = expected.find(name);
    EXPECT_EQ(found, want == expected.end() ? std::vector<std::string>{} : want->second) << name;
  }
  // Catches a wrong root or a filter that drops most files, either of which would otherwise pass
  // with little checked.
  EXPECT_GE(files, 68u);
}

}  // namespace
}  // namespace zurn::containers::test
