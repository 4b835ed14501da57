#pragma once
// The documents the fuzzer starts from: every container kind the check
// knows, clean and infected with the fuzz table's signatures, built by the
// test document builders.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/result_codes.h"

namespace zurn::fuzz {

struct SeedDocument {
  std::string name;  // a file name, e.g. "word97-infected-mini.doc"
  std::vector<uint8_t> bytes;
  CheckResult expected;  // what the check finds with the fuzz virus table
};

std::vector<SeedDocument> SeedDocuments();

// A Word 97 document of three macros, the second infected with `signature`
// (clean when it is negative). Built apart: the Word builders share names.
std::vector<uint8_t> Word97Seed(int signature, bool tableInMini, bool scattered, bool dot);
// The infected Word 97 seed with its directory chain closed into a cycle.
std::vector<uint8_t> Word97CyclicDirectory();
// Documents whose VBA project has the published layout, the module's source
// infected with `signature`: an Excel 97 workbook and a Word 97 document.
std::vector<uint8_t> PublishedWorkbookSeed(int signature);
std::vector<uint8_t> PublishedWord97Seed(int signature);

// Inputs for the VBA layout target: compressed "dir" streams and module sources.
std::vector<SeedDocument> VbaLayoutSeeds();

// Inputs for the container readers' target: the byte that picks the reader,
// then a container of its kind.
std::vector<SeedDocument> ContainerReaderSeeds();

// Inputs for the zip container target: packages and zips around VBA projects.
std::vector<SeedDocument> ZipSeeds();

}  // namespace zurn::fuzz
