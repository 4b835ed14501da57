// The table of container readers, tried in order on a file's first bytes.
#include <algorithm>
#include <array>

#include "engine/containers/container_reader.h"
#include "engine/containers/zip_reader.h"

namespace zurn::containers {

std::span<const ContainerReader> AllContainerReaders() {
  static const std::array readers{
      ContainerReader{"zip", &RecogniseZip, &ReadZip},
  };
  return readers;
}

bool WorthReading(std::span<const uint8_t> head) {
  static constexpr uint8_t kCompoundMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (head.size() >= sizeof kCompoundMagic && std::equal(kCompoundMagic, kCompoundMagic + 8, head.begin())) {
    return true;
  }
  for (const ContainerReader& reader : AllContainerReaders()) {
    if (reader.recognise(head)) return true;
  }
  return false;
}

}  // namespace zurn::containers
