/*
 * Turns raw file-name bytes into display text. Shown walks the bytes once and uses Utf8Length to
 * accept each valid UTF-8 sequence whole. Any other byte, and any control character, is written as
 * \xHH. ShownName and ShownLine differ only in whether tabs survive.
 */
#include "app/shown_name.h"

#include <cstdio>

namespace zurn {
namespace {

// Length of the valid UTF-8 sequence (shortest form, no surrogates) at `i`;
// 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t n = 0;
  // The lead byte narrows this range. E0 needs A0 or more and F0 needs 90 or more, which rules out
  // overlong forms. ED stops at 9F, which excludes surrogates, and F4 stops at 8F, which keeps the
  // value at most U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string counts as invalid.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

QString Shown(std::string_view bytes, bool keepTabs) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const size_t n = Utf8Length(bytes, i);
    // "a\nb" becomes "a\x0Ab", and a lone 0xFF becomes "\xFF".
    if (n == 0 || ((c < 0x20 || c == 0x7F) && !(keepTabs && c == '\t'))) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
      // Only one byte is consumed, so each trailing byte of a broken sequence is examined again on
      // its own.
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return QString::fromStdString(out);
}

}  // namespace

QString ShownName(std::string_view bytes) { return Shown(bytes, false); }

QString ShownLine(std::string_view bytes) { return Shown(bytes, true); }

}  // namespace zurn
