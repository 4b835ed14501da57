#pragma once
// Releases the compound tables of a context when it goes out of scope, so
// that every path out of a check or a removal frees them.

#include "engine/cfb/compound_file.h"

namespace zurn {

class CompoundTablesGuard {
 public:
  explicit CompoundTablesGuard(CompoundFile& ctx) : ctx_(ctx) {}
  ~CompoundTablesGuard() { FreeCompoundTables(ctx_); }
  CompoundTablesGuard(const CompoundTablesGuard&) = delete;
  CompoundTablesGuard& operator=(const CompoundTablesGuard&) = delete;

 private:
  CompoundFile& ctx_;
};

}  // namespace zurn
