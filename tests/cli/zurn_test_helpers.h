#pragma once
// What the black-box tests of zurn share: the built program and the sample
// documents of the shipped database.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sample_documents.h"
#include "tests/support/test_paths.h"

namespace zurn::test {

inline std::string Zurn() { return BinDir() + "/zurn"; }

// The samples, or a failed test (with the reason) when they cannot be built.
inline std::vector<SampleDocument> Samples() {
  std::string error;
  auto documents = BuildShippedSampleDocuments(error);
  EXPECT_FALSE(documents.empty()) << error;
  return documents;
}

}  // namespace zurn::test
