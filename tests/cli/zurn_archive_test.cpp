// zurn on archives and mail: a document inside, also two levels deep, is found
// when the file is named and in a folder scan, with the member's place; a
// virus there is never written to; an archive whose check hits a limit, is
// encrypted or is damaged is said as not checked, never clean.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/zurn_test_helpers.h"
#include "tests/containers/archive_maker.h"
#include "tests/containers/mail_maker.h"
#include "tests/support/program_run.h"
#include "tests/support/test_paths.h"

namespace zurn::test {
namespace {

std::vector<uint8_t> Sample(const std::string& path) {
  for (const SampleDocument& d : Samples()) {
    if (d.path == path) return d.bytes;
  }
  ADD_FAILURE() << "no sample " << path;
  return {};
}

std::vector<uint8_t> InfectedWord97() { return Sample("word/macro97.doc"); }

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ZurnArchives, DocumentsTwoLevelsDeepAreFoundWithTheirPlaceAndNeverWritten) {
  const std::vector<uint8_t> doc = InfectedWord97();
  TempDir dir;
  // A tar.gz inside a tar; a message inside a message of an mbox.
  const auto inner = MakeArchive("ustar", "gzip", {{"minutes/m.doc", doc}});
  WriteBytes(dir / "store/outer.tar", MakeArchive("ustar", "", {{"backup.tar.gz", inner}}));
  const std::string attached = Mail("minutes", Attachment("b2", "m.doc", "base64", Base64(doc)), "b2");
  const std::string forwarded = Mail("fwd", Attachment("b1", "fwd.eml", "base64", Base64(Bytes(attached))));
  WriteBytes(dir / "store/box.mbox", Bytes(Mbox({Mail("hello", ""), forwarded})));
  const std::vector<uint8_t> tarBefore = ReadBytes(dir / "store/outer.tar");
  const std::vector<uint8_t> mboxBefore = ReadBytes(dir / "store/box.mbox");

  const ProgramRun folder = RunProgram(Zurn(), {"--json", dir / "store"});
  EXPECT_EQ(folder.status, 1) << folder.err;
  EXPECT_NE(folder.out.find(R"("path": ")" + dir / "store/outer.tar" +
                            R"(", "result": "infected", "virus": "Test.W97.Macro", "action": "non_removable", )"
                            R"("found_in": "macro", "inner": "backup.tar.gz/minutes/m.doc"})"),
            std::string::npos)
      << folder.out;
  EXPECT_NE(folder.out.find(R"("path": ")" + dir / "store/box.mbox" + R"(", "result": "infected")"),
            std::string::npos)
      << folder.out;
  EXPECT_NE(folder.out.find(R"("inner": "message 2/fwd.eml/)"), std::string::npos) << folder.out;

  // Named, in remove mode: listed non-removable, and not a byte written.
  const ProgramRun named =
      RunProgram(Zurn(), {"--mode", "remove", dir / "store/outer.tar", dir / "store/box.mbox"});
  EXPECT_EQ(named.status, 1) << named.err;
  EXPECT_NE(named.out.find(dir / "store/outer.tar" +
                           "\tinfected\tTest.W97.Macro\tnon_removable\tin backup.tar.gz/minutes/m.doc\n"),
            std::string::npos)
      << named.out;
  EXPECT_NE(named.out.find("Virus removed: 0\n"), std::string::npos) << named.out;
  EXPECT_EQ(ReadBytes(dir / "store/outer.tar"), tarBefore);
  EXPECT_EQ(ReadBytes(dir / "store/box.mbox"), mboxBefore);
}

TEST(ZurnArchives, LimitsEncryptionAndDamageAreNotCheckedNeverClean) {
  const std::vector<uint8_t> doc = InfectedWord97();
  // A clean document followed by zeros: packs small, unpacks large.
  std::vector<uint8_t> padded = Sample("clean_letter.doc");
  padded.resize(8u << 20);
  TempDir dir;
  WriteBytes(dir / "big.tar.gz", MakeArchive("ustar", "gzip", {{"big.doc", padded}}));
  std::vector<uint8_t> cut = MakeArchive("ustar", "gzip", {{"a.txt", std::vector<uint8_t>(300000, 'a')}});
  cut.resize(cut.size() / 2);
  WriteBytes(dir / "cut.tar.gz", cut);
  const auto encrypted = MakeWithProgram("7zz a -bso0 -bsp0 -pSECRET -mhe=on {out}", {{"m.doc", doc}});
  if (!encrypted.empty()) WriteBytes(dir / "locked.7z", encrypted);

  const ProgramRun run = RunProgram(Zurn(), {"--json", "--max-unpacked", "4M", dir.path()});
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  const std::vector<std::string> names = encrypted.empty() ? std::vector<std::string>{"big.tar.gz", "cut.tar.gz"}
                                                           : std::vector<std::string>{"big.tar.gz", "cut.tar.gz",
                                                                                      "locked.7z"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(run.out.find(R"("path": ")" + dir / name + R"(", "result": "not_checked")"), std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find(dir / name + ": not checked: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(run.out.find(R"("result": "clean")"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("more than 4194304 bytes unpacked"), std::string::npos) << run.err;
  if (encrypted.empty()) GTEST_SKIP() << "7zz is missing: the encrypted archive was not tried";
}

}  // namespace
}  // namespace zurn::test
