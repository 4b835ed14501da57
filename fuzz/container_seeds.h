#pragma once
// Seeds for the container fuzzers, made by the test builders of archives and
// mail (shared by the seed writer and the replay tests).

#include <cstdint>
#include <string>
#include <vector>

namespace zurn::fuzz {

struct ContainerSeed {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<ContainerSeed> ArchiveSeeds();  // 7z and cab ones only where 7zz and gcab are installed
std::vector<ContainerSeed> MailSeeds();

}  // namespace zurn::fuzz
