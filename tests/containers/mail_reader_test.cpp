/*
 * Tests the mail reader through ReadWithTable. It covers which parts come out of mail, mailboxes
 * and single-file web pages, their names and decoded bytes, and the status and reason for cut,
 * boundary-less, encrypted, oversized, too deep and structure-heavy mail. It also covers the table
 * the LooksLikeMail and LooksLikeMbox detectors must match, and the loading of reader modules.
 * Document() is the shared compound file that each case expects to come back out unchanged.
 */
#include "engine/containers/mail_reader.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/containers/mail_headers.h"
#include "engine/containers/reader_module.h"
#include "tests/containers/archive_maker.h"
#include "tests/containers/mail_maker.h"
#include "tests/containers/reader_harness.h"
#include "tests/support/test_paths.h"

namespace zurn::containers {
namespace {

using test::Attachment;
using test::Base64;
using test::Mail;
using test::Mbox;
using test::QuotedPrintable;
using test::ReadWithTable;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Built once and shared across tests as the payload expected back.
const std::vector<uint8_t>& Document() {
  static const std::vector<uint8_t> doc = test::SampleCompoundFile("MARKER-OF-A-MACRO-VIRUS");
  return doc;
}

TEST(MailReader, AttachmentsInBase64AndQuotedPrintableAreDecodedAndNamed) {
  const std::string eml = Mail("one", Attachment("b1", "report.doc", "base64", Base64(Document())) +
                                          Attachment("b1", "sheet.xls", "quoted-printable", QuotedPrintable(Document())) +
                                          Attachment("b1", "readme.txt", "base64", Base64(Bytes("only text\n"))));
  const auto result = ReadWithTable(Bytes(eml));
  EXPECT_EQ(result.kind, "mail");
  EXPECT_EQ(result.outcome.status, ReadStatus::Done) << result.outcome.reason;
  // The plain text attachment is not handed over; only the two documents are.
  ASSERT_THAT(result.Names(), ElementsAre("report.doc", "sheet.xls"));
  EXPECT_EQ(result.inner[0].bytes, Document());
  EXPECT_EQ(result.inner[1].bytes, Document());
}

// Two levels: a message attached to a message, and an .eml file inside a mailbox.
TEST(MailReader, MailboxesNameEachMessageAndNestedMessagesAreWalked) {
  // Boundary b2 keeps the inner message's boundary lines from closing the outer b1 body.
  const std::string forwarded = Mail("inner", Attachment("b2", "deep.doc", "base64", Base64(Document())), "b2");
  // Given as message/rfc822 with no transfer encoding, the inner message is walked as part of the
  // outer one.
  const std::string withMessage =
      Mail("outer", "--b1\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment; filename=\"fwd.eml\"\r\n\r\n" +
                        forwarded);
  // Encoded as a base64 file, the same message is handed over whole, not walked.
  const std::string withEmlFile = Mail("file", Attachment("b1", "saved.eml", "base64", Base64(Bytes(forwarded))));
  const std::string box = Mbox({Mail("plain", ""), withMessage,
                                Mail("doc", Attachment("b1", "report.doc", "base64", Base64(Document()))), withEmlFile});

  auto result = ReadWithTable(Bytes(box));
  EXPECT_EQ(result.kind, "mbox");
  EXPECT_EQ(result.outcome.status, ReadStatus::Done) << result.outcome.reason;
  // Names take a "message N/" prefix counting from 1; messages 1 and 4 add no walked parts, and
  // nested paths join with "/".
  ASSERT_THAT(result.Names(), ElementsAre("message 2/fwd.eml/deep.doc", "message 3/report.doc", "message 4/saved.eml"));
  EXPECT_EQ(result.inner[0].bytes, Document());

  // inner[2] is saved.eml.
  result = ReadWithTable(result.inner[2].bytes);  // the .eml handed over whole is mail again
  EXPECT_EQ(result.kind, "mail");
  EXPECT_THAT(result.Names(), ElementsAre("deep.doc"));
}

TEST(MailReader, WebPageArchivesHandOverTheirPartsByLocation) {
  const std::string mht =
      "MIME-Version: 1.0\r\nX-Document-Type: Workbook\r\nContent-Type: multipart/related; "
      "boundary=\"----=_NextPart_01\"\r\n\r\nThis document is a Single File Web Page.\r\n\r\n"
      "------=_NextPart_01\r\nContent-Location: file:///C:/Book1.htm\r\nContent-Transfer-Encoding: "
      "quoted-printable\r\nContent-Type: text/html; charset=\"us-ascii\"\r\n\r\n<html>hi</html>\r\n\r\n"
      "------=_NextPart_01\r\nContent-Location: file:///C:/Book1_files/editdata.mso\r\n"
      "Content-Transfer-Encoding: base64\r\nContent-Type: application/x-mso\r\n\r\n" +
      Base64(Document()) + "\r\n------=_NextPart_01--\r\n";
  const auto result = ReadWithTable(Bytes(mht));
  EXPECT_EQ(result.kind, "mail");
  EXPECT_EQ(result.outcome.status, ReadStatus::Done) << result.outcome.reason;
  // Only the mso part comes out, named by the last segment of its Content-Location; the html part
  // does not.
  ASSERT_THAT(result.Names(), ElementsAre("editdata.mso"));
  EXPECT_EQ(result.inner[0].bytes, Document());
}

TEST(MailReader, BrokenEncryptedAndOversizedMailIsNeverDone) {
  // The second message's multipart is cut off: the first message's document still stands.
  const std::string good = Mail("good", Attachment("b1", "a.doc", "base64", Base64(Document())));
  // The base64 is cut to 300 characters and no closing boundary follows.
  const std::string cut = "From: x@example.org\r\nDate: Mon, 3 Mar 1997 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n--zz\r\nContent-Type: "
                          "application/msword\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                          Base64(Document()).substr(0, 300);
  auto result = ReadWithTable(Bytes(Mbox({good, cut})));
  EXPECT_EQ(result.outcome.status, ReadStatus::Damaged);
  // The reason names the broken message, while the first message's document is still handed over.
  EXPECT_THAT(result.outcome.reason, HasSubstr("message 2"));
  EXPECT_THAT(result.Names(), testing::Contains("message 1/a.doc"));

  const std::string noBoundary = "From: x@example.org\r\nMessage-ID: <a@b>\r\nMIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/mixed\r\n\r\nbody\r\n";
  result = ReadWithTable(Bytes(noBoundary));
  EXPECT_EQ(result.outcome.status, ReadStatus::Damaged);
  EXPECT_THAT(result.outcome.reason, HasSubstr("without a boundary"));

  const std::string encrypted =
      "From: x@example.org\r\nMessage-ID: <a@b>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/encrypted; "
      "protocol=\"application/pgp-encrypted\"; boundary=\"e\"\r\n\r\n--e\r\nContent-Type: "
      "application/pgp-encrypted\r\n\r\nVersion: 1\r\n--e\r\nContent-Type: application/octet-stream\r\n\r\n"
      "-----BEGIN PGP MESSAGE-----\r\nabc\r\n-----END PGP MESSAGE-----\r\n--e--\r\n";
  result = ReadWithTable(Bytes(encrypted));
  EXPECT_EQ(result.outcome.status, ReadStatus::Encrypted);

  ContainerLimits limits;
  limits.maxPartsPerContainer = 5;
  // Eight messages in one mbox pass the five-part limit.
  std::vector<std::string> many(8, Mail("m", ""));
  result = ReadWithTable(Bytes(Mbox(many)), limits);
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("more than 5 parts"));

  limits = {};
  limits.maxDepth = 3;
  std::string nested = Mail("leaf", Attachment("b1", "x.doc", "base64", Base64(Document())));
  // Six message/rfc822 wrappers around the leaf pass a depth of 3.
  for (int level = 0; level < 6; ++level) {
    nested = "From: a@b.c\r\nMessage-ID: <" + std::to_string(level) +
             "@b.c>\r\nMIME-Version: 1.0\r\nContent-Type: message/rfc822\r\n\r\n" + nested;
  }
  result = ReadWithTable(Bytes(nested), limits);
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("deeper than 3"));

  limits = {};
  // Half the document's size, so a.doc alone passes the part limit.
  limits.maxBytesPerPart = Document().size() / 2;
  result = ReadWithTable(Bytes(good), limits);
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("part larger than"));
}

// GMime builds a message's whole tree before it can be walked: a message of
// endless tiny parts or header lines is refused before it is parsed, also
// when its headers hide behind an attached message's part.
TEST(MailReader, MessagesOfEndlessStructureAreRefusedBeforeParsing) {
  ContainerLimits limits;
  limits.maxPartsPerContainer = 500;  // allows 4000 structure lines a message
  std::string parts;
  std::string fewerParts;
  // Each part adds a boundary line and a header line, so 3000 parts give over 6000 structure
  // lines.
  for (int i = 0; i < 3000; ++i) {
    parts += "--b1\r\nX-Part: " + std::to_string(i) + "\r\n\r\nx\r\n";
    // Keeps the first 1000 parts, about 2000 structure lines.
    if (i == 999) fewerParts = parts;
  }
  // The 5000 filler lines are headers of the attached message, not of the outer one.
  std::string headers = "From: a@b.c\r\nMessage-ID: <h@b.c>\r\nMIME-Version: 1.0\r\nContent-Type: message/rfc822\r\n\r\n";
  for (int i = 0; i < 5000; ++i) headers += "X-Filler: " + std::to_string(i) + "\r\n";
  headers += "\r\nbody\r\n";
  const std::string good = Mail("good", Attachment("b1", "a.doc", "base64", Base64(Document())));

  auto result = ReadWithTable(Bytes(Mbox({good, Mail("parts", parts), good})), limits);
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("message 2/more than 4000 header and boundary lines"));
  // Reading stops at the refused message, so message 3's document is not handed over.
  EXPECT_THAT(result.Names(), ElementsAre("message 1/a.doc"));

  result = ReadWithTable(Bytes(headers), limits);
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("header and boundary lines"));

  result = ReadWithTable(Bytes(Mbox({good, Mail("fine", fewerParts), good})));
  EXPECT_EQ(result.outcome.status, ReadStatus::Done) << result.outcome.reason;  // default limits: room enough
  // a.doc from messages 1 and 3.
  EXPECT_EQ(result.inner.size(), 2u);
}

TEST(MailReader, OnlyMailLooksLikeMail) {
  // Each row gives text and whether each detector must accept it. Header lines alone are not
  // enough: "Note:" or a lone Subject and Date fail, and so do an indented first line or plain
  // text first. An mbox needs header lines after its "From " line, and a continuation line may
  // follow a header.
  const struct {
    const char* text;
    bool mail;
    bool mbox;
  } cases[] = {
      {"From: a@b.c\nTo: d@e.f\nSubject: hi\nDate: Mon, 3 Mar 1997 10:00:00 +0000\n\nbody\n", true, false},
      {"Return-Path: <a@b.c>\nReceived: from x by y\n\tid 1\nSubject: x\n\n", true, false},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=x\r\n\r\n", true, false},
      {"From a@b.c Mon Mar  3 10:00:00 1997\nFrom: a@b.c\nMessage-ID: <1@b.c>\n\nbody\n", false, true},
      {"Note: buy milk\nTodo: call Ann\n\nThat's all.\n", false, false},
      {"Subject: minutes\nDate: today\n\nWe met.\n", false, false},
      {"From me to you, with love\nDear Ann,\n", false, false},
      {"From a@b.c Mon Mar  3 10:00:00 1997\nDear Ann, it was nice.\n", false, false},
      {"MIME-Version: 1.0\n (continued)\nContent-Type: text/plain\n\n", true, false},
      {" Received: indented\nMIME-Version: 1.0\n\n", false, false},
      {"plain text with: a colon\nMIME-Version: 1.0\n\n", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    const auto bytes = Bytes(c.text);
    EXPECT_EQ(LooksLikeMail(bytes), c.mail) << c.text;
    EXPECT_EQ(LooksLikeMbox(bytes), c.mbox) << c.text;
  }
}

// The readers are loaded from beside the program; anything else there is
// refused with the reason, which a file then gives as why it was not checked.
TEST(ReaderModule, OnlyModulesOfThisBuildAreLoadedAndAFailureSaysWhy) {
  std::string error;
  // The modules are looked for beside the running test program.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  for (const char* module : {"mail", "archive", "zip", "xml"}) {
    const ModuleReaders* readers = LoadReaderModule(ReaderModulePath(self.parent_path(), module), error);
    ASSERT_NE(readers, nullptr) << module << ": " << error;
    EXPECT_GT(readers->count, 0u);
    // Only the zip module fills in its zip entry.
    EXPECT_EQ(readers->zip != nullptr, std::string_view(module) == "zip") << module;
  }

  test::TempDir dir;
  // An empty directory holds no module, and the error names the missing file.
  EXPECT_EQ(LoadReaderModule(ReaderModulePath(dir.path(), "mail"), error), nullptr);
  EXPECT_THAT(error, HasSubstr("zurn-mail.so"));
  EXPECT_EQ(LoadReaderModule("lib/zurn/zurn-mail.so", error), nullptr);
  EXPECT_THAT(error, HasSubstr("not an absolute path"));

  // dladdr on fclose gives the path of a real shared library that is not a reader module.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::fclose), &info), 0);
  EXPECT_EQ(LoadReaderModule(info.dli_fname, error), nullptr);
  EXPECT_THAT(error, HasSubstr("not a reader module of this program's build"));
}

}  // namespace
}  // namespace zurn::containers
