#include "engine/containers/member_reader.h"

#include <algorithm>
#include <vector>

namespace zurn::containers {

namespace {

constexpr size_t kChunk = 64 * 1024;

// Reads until `bytes` holds `want` more bytes or the source ends.
MemberResult Fill(const MemberSource& source, ContainerBudget& budget, std::vector<uint8_t>& bytes, size_t want,
                  bool& ended) {
  const size_t target = bytes.size() + want;
  while (bytes.size() < target) {
    const size_t before = bytes.size();
    const size_t more = std::min(kChunk, target - before);
    if (!budget.AllowBytes(before, more, source.storedSoFar() + kChunk)) return MemberResult::OverLimit;
    bytes.resize(before + more);
    const int64_t got = source.read(bytes.data() + before, more);
    if (got < 0) {
      bytes.resize(before);
      return MemberResult::Damaged;
    }
    bytes.resize(before + static_cast<size_t>(got));
    if (got == 0) {
      ended = true;
      break;
    }
  }
  return MemberResult::Handed;
}

}  // namespace

MemberResult ReadMember(std::string name, const MemberSource& source, ContainerBudget& budget,
                        const InnerVisitor& visit) {
  std::vector<uint8_t> bytes;
  bool ended = false;
  MemberResult result = Fill(source, budget, bytes, kRecogniseBytes, ended);
  if (result != MemberResult::Handed) return result;

  if (!WorthReading(bytes)) {
    if (!source.drainSkipped) return MemberResult::Skipped;
    // Dropped bytes count towards the file's total only: a large picture is
    // no bomb, but a member of endless zeros still ends at the file's limit.
    std::vector<uint8_t> drop(kChunk);
    while (!ended) {
      if (!budget.AllowBytes(0, kChunk, kChunk)) return MemberResult::OverLimit;
      const int64_t got = source.read(drop.data(), drop.size());
      if (got < 0) return MemberResult::Damaged;
      ended = got == 0;
    }
    return MemberResult::Skipped;
  }

  // The budget caps each step, so the member grows in bounded chunks.
  while (!ended) {
    result = Fill(source, budget, bytes, kChunk, ended);
    if (result != MemberResult::Handed) return result;
  }
  bytes.shrink_to_fit();
  InnerDocument inner;
  inner.name = std::move(name);
  inner.bytes = std::move(bytes);
  return visit(std::move(inner)) ? MemberResult::Handed : MemberResult::Stopped;
}

}  // namespace zurn::containers
