#pragma once
// The JSON lines of `zurn --json`: one object per listed file, one summary.

#include <string>
#include <string_view>

#include "scan/file_outcome.h"
#include "scan/scan_statistics.h"

namespace zurn {

// A JSON string literal. Control characters, and bytes that are not part of
// valid UTF-8, are written as \u00XX; valid UTF-8 passes through.
std::string JsonString(std::string_view text);

std::string FileOutcomeJson(const FileOutcome& outcome);
// {"path": ..., "result": "NotChecked", "reason": ...}
std::string NotCheckedJson(const NotCheckedEntry& entry);
std::string SummaryJson(const ScanStatistics& totals, bool interrupted);

}  // namespace zurn
