/*
 * Keeps one reader's running outcome. Give and Allow consult the shared budget and turn its
 * refusal into OverLimit, while Mark ranks the reasons to stop. ReadWholeSource loads a small
 * source whole and records why it could not.
 */
#include "engine/containers/part_sink.h"

#include <algorithm>

namespace zurn::containers {

bool PartSink::Give(std::string name, std::vector<uint8_t> bytes, bool macroCode) {
  if (stopped()) return false;
  if (!budget_.AllowPart(given_)) {
    Mark(ReadStatus::OverLimit, budget_.reason());
    return false;
  }
  // Counted before the visitor sees it, so a part the visitor stops on still counts against the
  // budget.
  ++given_;
  if (!visit_(InnerDocument{std::move(name), std::move(bytes), macroCode})) {
    // Set directly, not through Mark, so the visitor's stop replaces any earlier status.
    outcome_ = {ReadStatus::Stopped, ""};
    return false;
  }
  return true;
}

bool PartSink::Allow(uint64_t partBytes, uint64_t more, uint64_t storedBytes) {
  if (stopped()) return false;
  if (budget_.AllowBytes(partBytes, more, storedBytes)) return true;
  Mark(ReadStatus::OverLimit, budget_.reason());
  return false;
}

void PartSink::Mark(ReadStatus status, std::string why) {
  // Running out of budget outranks damage: the user learns the file was cut short.
  if (outcome_.status == ReadStatus::Done ||
      (status == ReadStatus::OverLimit && outcome_.status != ReadStatus::Stopped)) {
    outcome_ = {status, std::move(why)};
  }
}

bool ReadWholeSource(FileIO& source, uint64_t limit, PartSink& sink, std::vector<uint8_t>& out) {
  const int64_t size = source.Size();
  if (size < 0 || !source.Seek(0)) {
    sink.Damaged("the file cannot be read");
    return false;
  }
  if (static_cast<uint64_t>(size) > limit) {
    sink.OverLimit("a container larger than " + std::to_string(limit) + " bytes");
    return false;
  }
  out.resize(static_cast<size_t>(size));
  const int64_t got = source.Read(out.data(), out.size());
  if (got < 0) {
    sink.Damaged("the file cannot be read");
    return false;
  }
  // A single Read call: a shorter result keeps only the bytes it returned.
  out.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace zurn::containers
