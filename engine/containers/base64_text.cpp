#include "engine/containers/base64_text.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zurn::containers {
namespace {

constexpr int8_t kSkip = -1;     // whitespace and line breaks
constexpr int8_t kPad = -2;      // '='
constexpr int8_t kInvalid = -3;  // anything else outside the alphabet

// The value of each byte: its sextet, or what it is when it is none.
constexpr std::array<int8_t, 256> kSextets = [] {
  std::array<int8_t, 256> table{};
  table.fill(kInvalid);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<int8_t>(c - 'A');
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 26);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0' + 52);
  table['+'] = 62;
  table['/'] = 63;
  table[' '] = table['\t'] = table['\r'] = table['\n'] = kSkip;
  table['='] = kPad;
  return table;
}();

}  // namespace

bool Base64Text::Add(std::string_view text, std::vector<uint8_t>& out) {
  if (damaged_ || text.empty()) return !damaged_;
  // Room for every byte the text can hold, grown by doubling so that many
  // small pieces cost no more than one large one; cut to size at the end.
  const size_t start = out.size();
  const size_t most = start + (text.size() / 4 + 1) * 3;
  if (out.capacity() < most) out.reserve(std::max(most, 2 * out.capacity()));
  out.resize(most);
  uint8_t* write = out.data() + start;
  const auto* at = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = at + text.size();
  uint32_t bits = bits_;
  int count = count_;
  bool padded = padded_;
  while (at < end) {
    // The common case first: runs of four characters of the alphabet, three
    // bytes each (a character outside it makes the group negative).
    while (count == 0 && !padded && end - at >= 4) {
      const int32_t group = kSextets[at[0]] * (1 << 18) | kSextets[at[1]] * (1 << 12) |
                            kSextets[at[2]] * (1 << 6) | kSextets[at[3]];
      if (group < 0) break;
      write[0] = static_cast<uint8_t>(group >> 16);
      write[1] = static_cast<uint8_t>(group >> 8);
      write[2] = static_cast<uint8_t>(group);
      write += 3;
      at += 4;
    }
    if (at == end) break;
    const int8_t sextet = kSextets[*at++];
    if (sextet >= 0 && !padded) {
      bits = (bits << 6) | static_cast<uint32_t>(sextet);
      if (++count == 4) {
        write[0] = static_cast<uint8_t>(bits >> 16);
        write[1] = static_cast<uint8_t>(bits >> 8);
        write[2] = static_cast<uint8_t>(bits);
        write += 3;
        bits = 0;
        count = 0;
      }
    } else if (sextet == kPad) {
      padded = true;
    } else if (sextet != kSkip) {
      // Outside the alphabet, or data after the padding.
      damaged_ = true;
      break;
    }
  }
  padded_ = padded;
  out.resize(static_cast<size_t>(write - out.data()));
  bits_ = bits;
  count_ = count;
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
