#pragma once
// What every reader does with the documents it finds: counts them against
// the budget, hands them to the visitor, and turns the first reason to stop
// into the reader's outcome.

#include <string>
#include <vector>

#include "engine/containers/container_reader.h"

namespace zurn::containers {

class PartSink {
 public:
  PartSink(ContainerBudget& budget, const InnerVisitor& visit) : budget_(budget), visit_(visit) {}

  // False when the reader must stop: the budget ran out or the visitor said so.
  bool Give(std::string name, std::vector<uint8_t> bytes, bool macroCode = false);
  // Asks the budget for `bytes` decoded from `storedBytes`; false (and the
  // outcome OverLimit) when it says no.
  bool Allow(uint64_t partBytes, uint64_t more, uint64_t storedBytes);

  // Marks the container damaged or encrypted; the first such mark is kept.
  void Damaged(std::string why) { Mark(ReadStatus::Damaged, std::move(why)); }
  void Encrypted(std::string why) { Mark(ReadStatus::Encrypted, std::move(why)); }
  void OverLimit(std::string why) { Mark(ReadStatus::OverLimit, std::move(why)); }
  bool stopped() const { return outcome_.status == ReadStatus::Stopped || outcome_.status == ReadStatus::OverLimit; }

  ReadOutcome outcome() const { return outcome_; }

 private:
  void Mark(ReadStatus status, std::string why);

  ContainerBudget& budget_;
  const InnerVisitor& visit_;
  uint32_t given_ = 0;
  ReadOutcome outcome_;
};

// The whole of a (small) source in memory, at most `limit` bytes: false
// when it is larger or cannot be read (the sink says why).
bool ReadWholeSource(FileIO& source, uint64_t limit, PartSink& sink, std::vector<uint8_t>& out);


}  // namespace zurn::containers
