/*
 * Checks that AddContainerLimitOptions adds CLI11 options that write into a ContainerLimits. With
 * no arguments the fields keep their defaults, each option sets its own field, and the size
 * options take M and G suffixes as powers of 1024. Zero, negative, unknown-unit and non-numeric
 * values are parse errors. Parse builds a new CLI::App on each call, while the caller's limits
 * carry their values over from one call to the next.
 */
#include "cli/container_limit_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zurn {
namespace {

// Parses `args` with the limit options only; the error text, or "" on success.
std::string Parse(std::vector<std::string> args, containers::ContainerLimits& limits) {
  CLI::App app;
  AddContainerLimitOptions(app, limits);
  std::reverse(args.begin(), args.end());  // CLI11 takes a vector in reverse order
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    // The message is returned so tests can compare against "" for success.
    return e.what();
  }
  return {};
}

TEST(ContainerLimitOptions, DefaultsStandAndEachOptionSetsItsLimitWithSizeSuffixes) {
  containers::ContainerLimits limits;
  ASSERT_EQ(Parse({}, limits), "");
  const containers::ContainerLimits defaults;
  EXPECT_EQ(limits.maxDepth, defaults.maxDepth);
  EXPECT_EQ(limits.maxBytesPerFile, defaults.maxBytesPerFile);

  ASSERT_EQ(Parse({"--max-depth", "3", "--max-members", "20000", "--max-member-size", "5M", "--max-unpacked", "2G",
                   "--max-ratio", "1000"},
                  limits),
            "");
  EXPECT_EQ(limits.maxDepth, 3u);
  EXPECT_EQ(limits.maxPartsPerContainer, 20000u);
  // "5M" is 5 << 20, that is 5242880 bytes, and "2G" is 2 << 30.
  EXPECT_EQ(limits.maxBytesPerPart, 5ull << 20);
  EXPECT_EQ(limits.maxBytesPerFile, 2ull << 30);
  EXPECT_EQ(limits.maxRatio, 1000u);
  // A number with no suffix is taken as bytes and replaces the earlier 5M value.
  ASSERT_EQ(Parse({"--max-member-size", "4096"}, limits), "");
  EXPECT_EQ(limits.maxBytesPerPart, 4096u);
}

TEST(ContainerLimitOptions, ZeroNegativeAndUnknownUnitsAreRefused) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--max-depth", "0"},
                                                                 {"--max-members", "-1"},
                                                                 {"--max-member-size", "0"},
                                                                 {"--max-unpacked", "3x"},
                                                                 {"--max-ratio", "0"},
                                                                 {"--max-depth", "many"}}) {
    // A fresh limits object for each refused case.
    containers::ContainerLimits limits;
    EXPECT_NE(Parse(args, limits), "") << args[0] << " " << args[1];
  }
}

}  // namespace
}  // namespace zurn
