#pragma once
// The framed notice shown before the command runs, as code page 437 bytes.

#include <string>
#include <string_view>

namespace zurn {

// The first word of the command (leading blanks skipped, up to the next
// blank), with a-z made capitals.
std::string FirstWordInCapitals(std::string_view command);

// Four lines ended by CR LF, then two bell characters. The first word of the
// command stands one space after "run:"; a word longer than the 13 free
// positions is cut at the right border so the frame stays whole.
std::string BuildNotice(std::string_view command);

}  // namespace zurn
