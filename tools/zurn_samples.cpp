// zurn-samples DIR: writes a small tree of sample documents carrying the test
// signatures of the virus database next to the program, so a first scan shows
// what detection and removal look like.

#include <filesystem>
#include <iostream>
#include <string>

#include "engine/signatures/database_format.h"
#include "engine/signatures/virus_database.h"
#include "tests/support/sample_documents.h"

namespace {

constexpr const char* kUsage = "Usage: zurn-samples DIR [DATABASE]\n";
constexpr const char* kHelp =
    "Writes a small tree of Word and Excel sample documents into DIR (created\n"
    "if missing), carrying the test signatures of the virus database (DATABASE,\n"
    "else PXDRV1.OXD next to the program), so that a first scan shows what\n"
    "detection and removal look like. The files hold no real virus.\n"
    "Example: zurn-samples /tmp/samples && zurn /tmp/samples\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage << kHelp;
    return 0;
  }
  // An option is never taken for a folder name; "./-x" names such a folder.
  const bool option = argc >= 2 && argv[1][0] == '-' && argv[1][1] != '\0';
  if ((argc != 2 && argc != 3) || option) {
    std::cerr << "zurn-samples: " << (option ? std::string("unknown option ") + argv[1] + "\n" : "")
              << kUsage;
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
