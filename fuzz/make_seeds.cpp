// Writes the fuzzer's seed documents into a folder:
//   make_seeds OUTPUT_DIR [EXTRA_DIR...]
// Files found (recursively) in each EXTRA_DIR are copied in as well.
//   make_seeds --vba OUTPUT_DIR [EXTRA_DIR...]
// writes the VBA layout target's seeds instead: the builder's compressed dir
// streams and sources, and the compressed source of every module of a VBA
// project in the documents found in each EXTRA_DIR.
//   make_seeds --containers OUTPUT_DIR [EXTRA_DIR...]
// writes the container readers' seeds: the builder's containers and each
// file found in each EXTRA_DIR behind the byte of every reader that
// recognises it.
//   make_seeds --zip OUTPUT_DIR [EXTRA_DIR...]
// writes the zip container target's seeds (extra files copied as for the
// document seeds).

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/containers/container_reader.h"
#include "engine/vba/vba_project_reader.h"
#include "fuzz/seed_documents.h"
#include "tests/support/opened_document.h"

namespace fs = std::filesystem;

namespace {

bool Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

// A seed name for an extra file: the sub-folder kept, '/' made '_'.
std::string ExtraName(const fs::path& file, const fs::path& root) {
  std::string name = fs::relative(file, root).string();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "extra_" + name;
}

// The compressed source of every module of the document's VBA projects.
int WriteModuleSources(const fs::path& file, const fs::path& out, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  zurn::test::OpenedDocument doc(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  if (!doc.Open()) return 0;
  int written = 0;
  zurn::VbaProjectReader reader(doc.ctx);
  reader.ForEachModule([&](zurn::VbaModuleView& m) {
    if (m.entry.sourceOffset < m.stored.size()) {
      const auto source = m.stored.subspan(m.entry.sourceOffset);
      if (Write(out / (name + "_module" + std::to_string(written)), {source.begin(), source.end()})) ++written;
    }
    return true;
  });
  zurn::FreeCompoundTables(doc.ctx);
  return written;
}

// The file behind the byte of each reader that recognises it.
int WriteForReaders(const fs::path& file, const fs::path& out, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto head = std::span<const uint8_t>(bytes).first(std::min(bytes.size(), zurn::containers::kRecogniseBytes));
  const auto readers = zurn::containers::AllContainerReaders();
  int written = 0;
  for (size_t k = 0; k < readers.size(); ++k) {
    if (!readers[k].recognise(head)) continue;
    std::vector<uint8_t> seed{static_cast<uint8_t>(k)};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    if (Write(out / (name + "_" + std::string(readers[k].kind)), seed)) ++written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool vba = argc > 1 && std::strcmp(argv[1], "--vba") == 0;
  const bool containers = argc > 1 && std::strcmp(argv[1], "--containers") == 0;
  const bool zip = argc > 1 && std::strcmp(argv[1], "--zip") == 0;
  const int first = vba || containers || zip ? 2 : 1;
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--vba|--containers|--zip] OUTPUT_DIR [EXTRA_DIR...]\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[first];
  std::error_code error;
  fs::create_directories(out, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", out.c_str(), error.message().c_str());
    return 1;
  }
  int written = 0;
  for (const auto& seed : vba          ? zurn::fuzz::VbaLayoutSeeds()
                          : containers ? zurn::fuzz::ContainerReaderSeeds()
                          : zip        ? zurn::fuzz::ZipSeeds()
                                       : zurn::fuzz::SeedDocuments()) {
    if (!Write(out / seed.name, seed.bytes)) return 1;
    ++written;
  }
  for (int i = first + 1; i < argc; ++i) {
    for (const auto& entry : fs::recursive_directory_iterator(argv[i], error)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = ExtraName(entry.path(), argv[i]);
      if (vba) {
        written += WriteModuleSources(entry.path(), out, name);
        continue;
      }
      if (containers) {
        written += WriteForReaders(entry.path(), out, name);
        continue;
      }
      fs::copy_file(entry.path(), out / name, fs::copy_options::overwrite_existing, error);
      if (!error) ++written;
    }
  }
  std::printf("%d seed files in %s\n", written, out.c_str());
  return 0;
}
