#pragma once
// Base64 text as XML forms of Office documents hold it: decoded piece by
// piece as the parser hands the text over, whitespace and line breaks
// skipped, anything else outside the alphabet marks the text damaged.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zurn::containers {

class Base64Text {
 public:
  // Decodes `text` onto the end of `out`; false once a byte outside the
  // alphabet (or data after the padding) was met.
  bool Add(std::string_view text, std::vector<uint8_t>& out);
  // Adds the bytes of a last, short group and starts afresh.
  void Finish(std::vector<uint8_t>& out);
  bool damaged() const { return damaged_; }

 private:
  uint32_t bits_ = 0;
  int count_ = 0;  // sextets held in bits_
  bool padded_ = false;
  bool damaged_ = false;
};

}  // namespace zurn::containers
