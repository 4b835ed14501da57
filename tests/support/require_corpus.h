#pragma once
// The real documents live beside the repository, not in it: a checkout
// without them skips the tests that read them, and says why.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_paths.h"

#define ZURN_REQUIRE_CORPUS()                                                \
  do {                                                                       \
    const std::string zurnCorpus = ::zurn::test::CorpusDir();                \
    if (!std::filesystem::is_directory(zurnCorpus)) {                        \
      GTEST_SKIP() << "no corpus of real documents at " << zurnCorpus;       \
    }                                                                        \
  } while (0)
