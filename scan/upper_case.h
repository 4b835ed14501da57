#pragma once
// Upper-casing for what the user sees and what the report says (ASCII letters
// only, as DOS did; other bytes stay as they are).

#include <string>

namespace zurn {

inline std::string ToUpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace zurn
