#pragma once
// A document in memory with a one-record database, checked as the programs
// check it (with the VBA project search) or by the classic checks alone.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/io/memory_file.h"
#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"
#include "engine/signatures/virus_table.h"
#include "tests/support/test_records.h"

namespace zurn::test {

struct CheckedDocument {
  CheckedDocument(std::vector<uint8_t> bytes, const std::array<uint8_t, kSignatureLength>& signature,
                  std::string_view name);
  // ctx.result after one check.
  CheckResult Check(bool projectSearch = true);

  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  ScanContext ctx{file, table, flags};
};

}  // namespace zurn::test
