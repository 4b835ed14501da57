// The table of container readers, tried in order on a file's first bytes.
#include <algorithm>
#include <array>

#include "engine/cfb/compound_layout.h"
#include "engine/containers/container_reader.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/zip_reader.h"

namespace zurn::containers {

std::span<const ContainerReader> AllContainerReaders() {
  // Kinds told apart by their first bytes come first; the readers of
  // documents inside compound files all recognise a compound file, and each
  // finds its own kind of part in it. Archives and mail (told apart by their
  // first bytes, never a compound file) follow, so the earlier readers keep
  // their places, then SYLK text; zip files (told apart by their first bytes
  // too) come last for the same reason: the readers' fuzz inputs choose a
  // reader by a byte.
  static const std::array<ContainerReader, 17> readers{
      kActiveMimeReader, kOfficeXmlReader, kRtfReader,    kPowerPointReader, kPackagerReader,
      kOutlookMsgReader, kExcel4MacroReader, kTarReader,  k7zReader,         kCabReader,
      kRarReader,        kCpioReader,       kCompressedReader, kMailReader,  kMboxReader,
      kSylkReader,       ContainerReader{"zip", &RecogniseZip, &ReadZip},
  };
  return readers;
}

bool WorthReading(std::span<const uint8_t> head) {
  if (StartsAsCompoundFile(head)) return true;
  for (const ContainerReader& reader : AllContainerReaders()) {
    if (reader.recognise(head)) return true;
  }
  return false;
}

}  // namespace zurn::containers
