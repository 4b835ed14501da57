// The readers that live in modules (reader_module.h), as the registry and
// the tests call them: each call goes to its module.
#include "engine/containers/archive_reader.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/mail_headers.h"
#include "engine/containers/mail_reader.h"
#include "engine/containers/reader_module.h"

namespace zurn::containers {

ReadOutcome ReadMail(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("mail", "mail", source, budget, visit);
}

ReadOutcome ReadMbox(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("mail", "mbox", source, budget, visit);
}

ReadOutcome ReadArchive(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  return ReadThroughModule("archive", "archive", source, budget, visit);
}

const ContainerReader kMailReader{"mail", LooksLikeMail, ReadMail};
const ContainerReader kMboxReader{"mbox", LooksLikeMbox, ReadMbox};
const ContainerReader kTarReader{"tar", LooksLikeTar, ReadArchive};
const ContainerReader k7zReader{"7z", LooksLike7z, ReadArchive};
const ContainerReader kCabReader{"cab", LooksLikeCab, ReadArchive};
const ContainerReader kRarReader{"rar", LooksLikeRar, ReadArchive};
const ContainerReader kCpioReader{"cpio", LooksLikeCpio, ReadArchive};
const ContainerReader kCompressedReader{"compressed", LooksCompressed, ReadArchive};

}  // namespace zurn::containers
