#pragma once
// One budget per top-level file, passed down a tree of containers. Every
// reader asks it before it produces bytes or another inner document, so a
// zip bomb, a deep nest of archives or a flood of tiny members ends in
// "not checked" with the reason, never in unbounded time or memory.

#include <cstdint>
#include <string>

namespace zurn::containers {

struct ContainerLimits {
  uint32_t maxDepth = 17;                       // containers inside containers
  uint32_t maxPartsPerContainer = 10000;        // inner documents of one container
  uint64_t maxBytesPerPart = 100ull << 20;      // one inner document, decoded
  uint64_t maxBytesPerFile = 400ull << 20;      // everything decoded below one top-level file
  uint64_t maxRatio = 250;                      // decoded bytes per stored byte of one part
};

class ContainerBudget {
 public:
  explicit ContainerBudget(ContainerLimits limits = {}) : limits_(limits) {}

  const ContainerLimits& limits() const { return limits_; }

  // A reader about to hand over part number `index` (0-based) of its container.
  bool AllowPart(uint32_t index) {
    if (index < limits_.maxPartsPerContainer) return true;
    return Exhaust("more than " + std::to_string(limits_.maxPartsPerContainer) + " parts in one container");
  }

  // A reader about to produce `more` decoded bytes of a part that already has
  // `partBytes` and came from `storedBytes` bytes of its container.
  bool AllowBytes(uint64_t partBytes, uint64_t more, uint64_t storedBytes) {
    if (more > limits_.maxBytesPerPart || partBytes > limits_.maxBytesPerPart - more) {
      return Exhaust("a part larger than " + std::to_string(limits_.maxBytesPerPart) + " bytes");
    }
    if (more > limits_.maxBytesPerFile || used_ > limits_.maxBytesPerFile - more) {
      return Exhaust("more than " + std::to_string(limits_.maxBytesPerFile) + " bytes unpacked from one file");
    }
    const uint64_t after = partBytes + more;
    if (after > (1u << 20) && after / (storedBytes ? storedBytes : 1) > limits_.maxRatio) {
      return Exhaust("a part that unpacks to more than " + std::to_string(limits_.maxRatio) +
                     " times its stored size");
    }
    used_ += more;
    return true;
  }

  // The check steps into (and back out of) an inner container.
  bool Enter() {
    if (depth_ >= limits_.maxDepth) {
      return Exhaust("containers nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
    }
    ++depth_;
    return true;
  }
  void Leave() {
    if (depth_ > 0) --depth_;
  }
  uint32_t depth() const { return depth_; }

  // A reader that meets a bound of its own kind (structure no real file
  // has) ends the budget with its reason.
  bool Refuse(std::string why) { return Exhaust(std::move(why)); }

  bool exhausted() const { return !reason_.empty(); }
  const std::string& reason() const { return reason_; }  // the first limit hit
  uint64_t bytesUsed() const { return used_; }

 private:
  bool Exhaust(std::string why) {
    if (reason_.empty()) reason_ = std::move(why);
    return false;
  }

  ContainerLimits limits_;
  uint64_t used_ = 0;
  uint32_t depth_ = 0;
  std::string reason_;
};

}  // namespace zurn::containers
