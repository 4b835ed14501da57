// The archive and mail fuzzers' seeds. archive: each format and filter the archive
// reader takes, holding a small compound file and a text member; mail:
// messages, a mailbox and a web page archive with the compound file attached
// in each transfer encoding.
#include "fuzz/archive_mail_seeds.h"

#include "tests/containers/archive_maker.h"
#include "tests/containers/mail_maker.h"

namespace zurn::fuzz {

namespace {

using namespace zurn::test;

// The text's bytes as they are, with no closing zero.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<ArchiveMailSeed> ArchiveSeeds() {
  std::vector<ArchiveMailSeed> seeds;
  const std::vector<uint8_t> doc = SampleCompoundFile("SEED");
  // Every archive seed holds these two members: a two-byte text file and the sample compound file
  // in a directory.
  const std::vector<ArchiveMember> members = {{"a.txt", {'h', 'i'}}, {"dir/doc.doc", doc}};
  for (const char* format : {"ustar", "gnutar", "pax", "cpio", "7zip"}) {
    seeds.push_back({std::string(format) + ".seed", MakeArchive(format, "", members)});
  }
  // Each filter gives two seeds: a compressed ustar archive, and the document alone in the raw
  // format under that filter.
  for (const char* filter : {"gzip", "bzip2", "xz", "lzip", "zstd", "lz4", "compress"}) {
    seeds.push_back({std::string("tar-") + filter + ".seed", MakeArchive("ustar", filter, members)});
    seeds.push_back({std::string("raw-") + filter + ".seed", MakeArchive("raw", filter, {{"doc.doc", doc}})});
  }
  // The same members without a directory, for the cab and encrypted 7z seeds.
  const std::vector<ArchiveMember> flat = {{"a.txt", {'h', 'i'}}, {"doc.doc", doc}};
  // These two seeds need outside programs; when MakeWithProgram returns nothing the seed is left
  // out, so how many seeds there are depends on the tools present.
  if (auto cab = MakeWithProgram("gcab -c {out}", flat); !cab.empty()) seeds.push_back({"cab.seed", cab});
  if (auto locked = MakeWithProgram("7zz a -t7z -pseed {out}", flat); !locked.empty()) {
    seeds.push_back({"7z-encrypted.seed", locked});
  }
  return seeds;
}

std::vector<ArchiveMailSeed> MailSeeds() {
  const std::vector<uint8_t> doc = SampleCompoundFile("SEED");
  // The same compound file is attached as base64 in one message and as quoted-printable in the
  // other.
  const std::string a = Mail("a", Attachment("b1", "doc.doc", "base64", Base64(doc)));
  const std::string q = Mail("q", Attachment("b1", "doc.xls", "quoted-printable", QuotedPrintable(doc)));
  // An inner message carried as message/rfc822 part of an outer one, with its own boundary b2.
  const std::string nested = Mail(
      "n", "--b1\r\nContent-Type: message/rfc822\r\n\r\n" + Mail("in", Attachment("b2", "d.doc", "base64", Base64(doc)), "b2"));
  // The mailbox joins all three messages, and the web page archive carries the document as one
  // base64 part of a multipart/related page.
  return {
      {"base64.eml", Bytes(a)},
      {"qp.eml", Bytes(q)},
      {"nested.eml", Bytes(nested)},
      {"box.mbox", Bytes(Mbox({a, q, nested}))},
      {"page.mht", Bytes("MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"p\"\r\n\r\n--p\r\n"
                         "Content-Location: file:///C:/x_files/editdata.mso\r\nContent-Transfer-Encoding: base64\r\n"
                         "Content-Type: application/x-mso\r\n\r\n" +
                         Base64(doc) + "--p--\r\n")},
  };
}

}  // namespace zurn::fuzz
