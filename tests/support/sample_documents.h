#pragma once
// A small tree of sample documents, one of each kind the scanner handles,
// carrying the test signatures of the shipped database. Used by zurn-samples
// (the folder a new user scans first) and by the end-to-end tests.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn::test {

struct SampleDocument {
  std::string path;            // relative, '/'-separated, lower case
  std::vector<uint8_t> bytes;
  std::string virus;           // the signature name it carries; "" when clean
  bool removable = false;      // the scanner can remove that virus
};

// The documents in the order a scan of the tree lists them ("*.DO?" files of
// a folder, then its "*.XL?" files, then its subfolders in name order).
// `table` must hold the signatures named in the shipped list; a missing one is
// reported in `error` and nothing is returned.
std::vector<SampleDocument> BuildSampleDocuments(const VirusTable& table, std::string& error);

// The documents for the database the build puts next to the programs; empty,
// with `error`, when it cannot be loaded or lacks one of the signatures.
std::vector<SampleDocument> BuildShippedSampleDocuments(std::string& error);

// Writes the documents below `directory` (folders made as needed). False with
// `error` on the first failure.
bool WriteSampleDocuments(const std::vector<SampleDocument>& documents, const std::string& directory,
                          std::string& error);

}  // namespace zurn::test
