#pragma once
// How a fuzz target ends on a broken rule: the rule said, then abort, so that
// libFuzzer keeps the input and the replay tests fail on it.

#include <cstdio>
#include <cstdlib>

namespace zurn::fuzz {

[[noreturn]] inline void Broken(const char* rule) {
  std::fprintf(stderr, "fuzz rule broken: %s\n", rule);
  std::abort();
}

}  // namespace zurn::fuzz
