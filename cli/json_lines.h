#pragma once
// The JSON lines of `zurn --json` (schema in doc/json-lines.md): a start
// record, one record per listed file, one summary record.

#include <string>
#include <string_view>

#include "cli/run_summary.h"
#include "scan/file_outcome.h"

namespace zurn {

inline constexpr int kJsonSchemaVersion = 1;

// A JSON string literal. Control characters are written as \u00XX; valid
// UTF-8 passes through; each byte that is not part of valid UTF-8 becomes the
// lone surrogate \uDC80 + byte (\uDC80..\uDCFF), which no valid UTF-8 text can
// produce, so the exact bytes can be recovered (Python: os.fsencode).
std::string JsonString(std::string_view text);

// Lower-case words shared by the JSON records and the text lines.
const char* ResultWord(const FileOutcome& outcome);
const char* ActionWord(const FileOutcome& outcome);  // nullptr when no virus was found

std::string StartJson(const RunDescription& run);
std::string FileOutcomeJson(const FileOutcome& outcome);
std::string SummaryJson(const RunSummary& summary);
// {"record": "file", "path": ..., "result": "not_checked", "reason": ..., "virus": null, "action": null}
std::string NotCheckedJson(const NotCheckedEntry& entry);

// The end of batch number `batch` of a --batch-marks list: the counts of the
// batch alone, the run's totals `now` less those at the batch's start.
std::string BatchEndJson(uint64_t batch, const RunSummary& now, const RunSummary& atStart);

}  // namespace zurn
