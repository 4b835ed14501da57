#pragma once
// Terminal output: the program builds its texts as code page 437 bytes, the
// way the notice's frame was designed, and shows them as UTF-8.

#include <string>
#include <string_view>

namespace zurn {

// Bytes below 0x80 pass unchanged; each byte from 0x80 up becomes the UTF-8
// form of its code page 437 character, so one byte stays one character.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace zurn
