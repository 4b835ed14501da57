// The table of container readers, tried in order on a file's first bytes.
#include <array>

#include "engine/containers/container_reader.h"

namespace zurn::containers {

std::span<const ContainerReader> AllContainerReaders() {
  static const std::array<ContainerReader, 0> readers{};
  return readers;
}

}  // namespace zurn::containers
