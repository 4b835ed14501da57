#pragma once
// Zip files for tests, written in memory by libzip: members stored or
// deflated, optionally encrypted.

#include <cstdint>
#include <string>
#include <vector>

namespace zurn::test {

struct ZipMember {
  std::string name;
  std::vector<uint8_t> bytes;
  bool deflate = true;
  bool encrypt = false;  // AES-256 with the password "secret"
};

std::vector<uint8_t> BuildZip(const std::vector<ZipMember>& members);

// The members of a zip (name and inflated bytes), in the order of its directory.
std::vector<ZipMember> ListZip(const std::vector<uint8_t>& zip);

}  // namespace zurn::test
