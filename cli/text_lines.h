#pragma once
// The text lines of zurn: one line per listed file, four columns separated by
// a tab: host path, result, virus name ("-" when none), action ("-" when no
// virus). Results and actions are the words of the JSON records.

#include <string>
#include <string_view>

#include "cli/run_summary.h"
#include "scan/file_outcome.h"

namespace zurn {

// A path for a text line: a backslash is doubled, control characters
// (including tab and newline) become \xHH, so a name can neither split a line
// nor a column and the exact bytes can be recovered. With `escapeNonUtf8`
// (the log, which is UTF-8), bytes that are not valid UTF-8 become \xHH too;
// otherwise they pass unchanged.
std::string TextPath(std::string_view path, bool escapeNonUtf8);

std::string FileOutcomeText(const FileOutcome& outcome, bool escapeNonUtf8);

// The closing verdict and counters over every target of the run.
std::string SummaryText(const RunSummary& summary);

}  // namespace zurn
