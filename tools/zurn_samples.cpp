// zurn-samples DIR: writes a small tree of sample documents carrying the test
// signatures of the virus database next to the program, so a first scan shows
// what detection and removal look like.

#include <filesystem>
#include <iostream>
#include <string>

#include "engine/database_format.h"
#include "engine/virus_database.h"
#include "tests/support/sample_documents.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: zurn-samples DIR [DATABASE]\n";
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const std::string database =
      argc == 3 ? argv[2] : ((ec ? fs::path(argv[0]) : self).parent_path() / zurn::kDatabaseFileName).string();

  zurn::VirusTable table;
  if (zurn::LoadVirusDatabase(database, table) != 0) {
    std::cerr << "zurn-samples: can not load " << database << '\n';
    return 2;
  }
  std::string error;
  const auto documents = zurn::test::BuildSampleDocuments(table, error);
  if (documents.empty() || !zurn::test::WriteSampleDocuments(documents, argv[1], error)) {
    std::cerr << "zurn-samples: " << error << '\n';
    return 2;
  }
  for (const auto& d : documents) {
    std::cout << d.path << (d.virus.empty() ? "" : "  " + d.virus) << '\n';
  }
  return 0;
}
