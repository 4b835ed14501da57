#pragma once
// Releases the compound tables of a context when it goes out of scope, so
// that every path out of a check or a removal frees them (unless `keep`:
// the caller hands them on and releases them itself).

#include "engine/cfb/compound_file.h"

namespace zurn {

class CompoundTablesGuard {
 public:
  explicit CompoundTablesGuard(CompoundFile& ctx, bool keep = false) : ctx_(ctx), keep_(keep) {}
  ~CompoundTablesGuard() {
    if (!keep_) FreeCompoundTables(ctx_);
  }
  CompoundTablesGuard(const CompoundTablesGuard&) = delete;
  CompoundTablesGuard& operator=(const CompoundTablesGuard&) = delete;

 private:
  CompoundFile& ctx_;
  bool keep_;
};

}  // namespace zurn
