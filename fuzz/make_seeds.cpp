// Writes the fuzzer's seed documents into a folder:
//   make_seeds OUTPUT_DIR [EXTRA_DIR...]
// Files found (recursively) in each EXTRA_DIR are copied in as well.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/seed_documents.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [EXTRA_DIR...]\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code error;
  fs::create_directories(out, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", out.c_str(), error.message().c_str());
    return 1;
  }
  int written = 0;
  for (const auto& seed : zurn::fuzz::SeedDocuments()) {
    std::ofstream file(out / seed.name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", (out / seed.name).c_str());
      return 1;
    }
    ++written;
  }
  for (int i = 2; i < argc; ++i) {
    for (const auto& entry : fs::recursive_directory_iterator(argv[i], error)) {
      if (!entry.is_regular_file()) continue;
      // Keep the sub-folder in the name: two folders may hold the same name.
      std::string name = fs::relative(entry.path(), argv[i]).string();
      for (char& c : name) {
        if (c == '/') c = '_';
      }
      fs::copy_file(entry.path(), out / ("extra_" + name), fs::copy_options::overwrite_existing, error);
      if (!error) ++written;
    }
  }
  std::printf("%d seed files in %s\n", written, out.c_str());
  return 0;
}
