// Detection figures by VBA version: for every document of a folder that holds
// a VBA project, one-record virus tables are made from 24-byte windows of each
// module's stored source and decompressed source, and the document is checked
// with each table twice: with the classic checks alone (zurn --no-vba-search)
// and with the VBA project search. Prints, per version word of the project,
// documents and signatures detected.
//
//   vba_detection_figures CORPUS_DIR [WINDOWS_PER_MODULE]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "tests/support/test_records.h"
#include "tests/support/vba_module_samples.h"

namespace fs = std::filesystem;
using namespace zurn;

namespace {

struct Tally {
  int documents = 0;
  int documentsAllFound[2] = {0, 0};  // every signature of the document detected
  int documentsAnyFound[2] = {0, 0};
  int signatures = 0;
  int signaturesFound[2] = {0, 0};
};

bool Detects(const std::vector<uint8_t>& bytes, const test::SignatureBytes& sig, bool projects) {
  MemoryFile file(bytes);
  VirusTable table;
  table.records = {test::MakeRecord(sig, "Figure.Sample")};
  table.Prepare();
  FileFlags flags;
  ScanContext ctx(file, table, flags);
  projects ? CheckDocumentWithProjects(ctx) : CheckDocument(ctx);
  return ctx.result == CheckResult::Infected;
}

std::string VersionName(uint16_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04X", v);
  std::string name = text;
  if (v == 0x5E) name += " (Office 97)";
  else if (v == 0xFFFF) name += " (source only)";
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [WINDOWS_PER_MODULE]\n", argv[0]);
    return 2;
  }
  const size_t perKind = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16;
  std::map<std::string, Tally> byVersion[2];  // [0] stored source, [1] decompressed source
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1], error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto modules = test::SampleVbaModules(bytes, perKind);
    if (modules.empty()) continue;
    for (int kind = 0; kind < 2; ++kind) {
      Tally& t = byVersion[kind][VersionName(modules.front().projectVersion)];
      int found[2] = {0, 0}, total = 0;
      for (const auto& m : modules) {
        for (const auto& sig : kind == 0 ? m.stored : m.source) {
          ++total;
          for (int mode = 0; mode < 2; ++mode) found[mode] += Detects(bytes, sig, mode == 1) ? 1 : 0;
        }
      }
      if (total == 0) continue;
      ++t.documents;
      t.signatures += total;
      for (int mode = 0; mode < 2; ++mode) {
        t.signaturesFound[mode] += found[mode];
        t.documentsAllFound[mode] += found[mode] == total ? 1 : 0;
        t.documentsAnyFound[mode] += found[mode] != 0 ? 1 : 0;
      }
    }
  }
  std::printf("%-14s %-28s %-30s %-30s\n", "windows of", "VBA version", "classic checks only",
              "with the VBA project search");
  std::printf("%-14s %-28s %-30s %-30s\n", "", "", "docs all/any/of  sigs found/of",
              "docs all/any/of  sigs found/of");
  for (int kind = 0; kind < 2; ++kind) {
    for (const auto& [version, t] : byVersion[kind]) {
      char cells[2][64];
      for (int mode = 0; mode < 2; ++mode) {
        std::snprintf(cells[mode], sizeof cells[mode], "%d/%d/%d  %d/%d", t.documentsAllFound[mode],
                      t.documentsAnyFound[mode], t.documents, t.signaturesFound[mode], t.signatures);
      }
      std::printf("%-14s %-28s %-30s %-30s\n", kind == 0 ? "stored source" : "source text", version.c_str(),
                  cells[0], cells[1]);
    }
  }
  return 0;
}
