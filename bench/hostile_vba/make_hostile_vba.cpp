// make_hostile_vba DIR [MIB...]: writes workbooks whose VBA project layout
// names the same bytes over and over (shared-MIB.xls), whose module chains
// merge into one long tail (merged-MIB.xls) or whose "VBA" storages' child
// trees are tails of one list (trees-MIB.xls) or whose module sources overlap
// (offsets-MIB.xls), for bench/hostile_vba.sh.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/hostile_vba_documents.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make_hostile_vba DIR [MIB...]\n";
    return 2;
  }
  std::vector<size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 4, 16};
  using zurn::test::HostileVbaKind;
  for (size_t mib : sizes) {
    for (auto [kind, name] : {std::pair{HostileVbaKind::SharedModule, "shared"},
                              std::pair{HostileVbaKind::MergedChains, "merged"},
                              std::pair{HostileVbaKind::MergedTrees, "trees"},
                              std::pair{HostileVbaKind::OffsetSources, "offsets"}}) {
      const auto shape = zurn::test::HostileVbaShape::Filling(mib << 20, kind);
      const auto file = zurn::test::BuildHostileVbaDocument(shape);
      const std::string path = std::string(argv[1]) + "/" + name + "-" + std::to_string(mib) + ".xls";
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));
      std::cout << path << ": " << file.size() << " bytes, " << shape.projects << " projects x "
                << shape.modules << " modules, module stream " << shape.storedBytes << " bytes + "
                << shape.sourceChunks << " source chunks\n";
    }
  }
  return 0;
}
