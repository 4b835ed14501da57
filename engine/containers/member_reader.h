#pragma once
// One member of an archive or one part of a mail, read as a stream of decoded
// bytes: its first bytes decide whether it is worth reading in full, and every
// decoded byte is asked of the budget first, so a bomb ends at a limit and a
// picture costs no more than its first few kilobytes.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/containers/container_reader.h"

namespace zurn::containers {

struct MemberSource {
  // Up to `count` decoded bytes into `buffer`: the count, 0 at the end, -1 when
  // the container is broken (or its content cannot be decoded).
  std::function<int64_t(uint8_t* buffer, size_t count)> read;
  // Stored bytes the container has given up for this member so far (for the ratio).
  std::function<uint64_t()> storedSoFar;
  // Whether the rest of a member not worth reading is read and dropped (under
  // the budget's byte limits) rather than left to the container to skip: for
  // compressed containers, where skipping means decompressing all the same.
  bool drainSkipped = false;
};

enum class MemberResult : uint8_t {
  Handed,     // read in full and given to the visitor
  Skipped,    // not a document or container
  Stopped,    // the visitor asked to stop
  OverLimit,  // the budget ran out (its reason says which limit)
  Damaged,    // the source failed
};

MemberResult ReadMember(std::string name, const MemberSource& source, ContainerBudget& budget,
                        const InnerVisitor& visit);

}  // namespace zurn::containers
