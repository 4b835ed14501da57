// The readers that live in modules (reader_module.h), as the registry and
// the tests call them: each call goes to its module.
#include "engine/containers/archive_reader.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/mail_headers.h"
#include "engine/containers/mail_reader.h"
#include "engine/containers/reader_module.h"
#include "engine/containers/zip_reader.h"
#include "engine/containers/zip_rewrite.h"

namespace zurn::containers {

// Both mail formats go to the one module "mail"; the second argument names the reader asked of it:
// "mail" here, "mbox" below.
ReadOutcome ReadMail(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("mail", "mail", source, budget, visit);
}

ReadOutcome ReadMbox(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("mail", "mbox", source, budget, visit);
}

// This single entry serves tar, 7z, cab, rar, cpio and compressed files (see the readers below),
// so telling those formats apart is left to the "archive" module.
ReadOutcome ReadArchive(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("archive", "archive", source, budget, visit);
}

ReadOutcome ReadZip(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("zip", "zip", source, budget, visit);
}

// When ZipToolsOfModule gives no tools this returns false without touching the package, and error
// holds only what that call wrote.
bool ReadZipMember(FileIO& package, const std::string& name, ContainerBudget& budget, std::vector<uint8_t>& bytes,
                   std::string& error) {
  const ZipMemberTools* tools = ZipToolsOfModule(error);
  return tools != nullptr && tools->readMember(package, name, budget, bytes, error);
}

// The same short-circuit applies here: rewritten is written only through the module's
// replaceMember, never when the tools are missing.
bool ReplaceZipMember(FileIO& package, const std::string& name, const std::vector<uint8_t>& bytes,
                      std::vector<uint8_t>& rewritten, std::string& error) {
  const ZipMemberTools* tools = ZipToolsOfModule(error);
  return tools != nullptr && tools->replaceMember(package, name, bytes, rewritten, error);
}

namespace {
// Unlike the readers above, this one has internal linkage, so it is reached only through
// kOfficeXmlReader.
ReadOutcome ReadOfficeXml(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("xml", "officexml", source, budget, visit);
}
}  // namespace

// Each reader pairs a name, a recognising check and a read call. Several archive kinds share
// ReadArchive, so only their name and check differ.
const ContainerReader kOfficeXmlReader{"officexml", LooksLikeOfficeXml, ReadOfficeXml};
const ContainerReader kMailReader{"mail", LooksLikeMail, ReadMail};
const ContainerReader kMboxReader{"mbox", LooksLikeMbox, ReadMbox};
const ContainerReader kTarReader{"tar", LooksLikeTar, ReadArchive};
const ContainerReader k7zReader{"7z", LooksLike7z, ReadArchive};
const ContainerReader kCabReader{"cab", LooksLikeCab, ReadArchive};
const ContainerReader kRarReader{"rar", LooksLikeRar, ReadArchive};
const ContainerReader kCpioReader{"cpio", LooksLikeCpio, ReadArchive};
const ContainerReader kCompressedReader{"compressed", LooksCompressed, ReadArchive};

}  // namespace zurn::containers
