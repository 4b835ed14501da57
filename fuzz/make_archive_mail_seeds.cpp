// Writes the archive and mail fuzzers' seeds into a folder:
//   make_archive_mail_seeds archive|mail OUTPUT_DIR

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fuzz/archive_mail_seeds.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // Wrong usage exits with 2, before any folder is created.
  if (argc != 3 || (std::strcmp(argv[1], "archive") != 0 && std::strcmp(argv[1], "mail") != 0)) {
    std::fprintf(stderr, "usage: make_archive_mail_seeds archive|mail OUTPUT_DIR\n");
    return 2;
  }
  const fs::path out(argv[2]);
  // This overload throws if the folder cannot be made.
  fs::create_directories(out);
  const auto seeds = std::strcmp(argv[1], "archive") == 0 ? zurn::fuzz::ArchiveSeeds() : zurn::fuzz::MailSeeds();
  for (const auto& seed : seeds) {
    // An existing file of the same name is truncated.
    std::ofstream file(out / seed.name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
    // This one test catches a failure to open as well as a failed write. The first failure stops
    // the run and leaves earlier seeds in place.
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", (out / seed.name).c_str());
      return 1;
    }
  }
  return 0;
}
