#include "engine/containers/base64_text.h"

namespace zurn::containers {
namespace {

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool Base64Text::Add(std::string_view text, std::vector<uint8_t>& out) {
  for (char c : text) {
    if (damaged_) return false;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padded_ = true;
      continue;
    }
    const int sextet = SextetOf(c);
    if (sextet < 0 || padded_) {
      damaged_ = true;
      return false;
    }
    bits_ = (bits_ << 6) | static_cast<uint32_t>(sextet);
    if (++count_ == 4) {
      out.push_back(static_cast<uint8_t>(bits_ >> 16));
      out.push_back(static_cast<uint8_t>(bits_ >> 8));
      out.push_back(static_cast<uint8_t>(bits_));
      bits_ = 0;
      count_ = 0;
    }
  }
  return !damaged_;
}

void Base64Text::Finish(std::vector<uint8_t>& out) {
  // A last group of two or three sextets holds one or two bytes.
  if (!damaged_ && count_ == 2) out.push_back(static_cast<uint8_t>(bits_ >> 4));
  if (!damaged_ && count_ == 3) {
    out.push_back(static_cast<uint8_t>(bits_ >> 10));
    out.push_back(static_cast<uint8_t>(bits_ >> 2));
  }
  *this = Base64Text();
}

}  // namespace zurn::containers
