#pragma once
// The short form of a path inside a file (a container's parts joined by '/'),
// for the list, the report and the text output, where a deep nest of
// archives would drown the line: the last two parts behind ".../".

#include <string>

namespace zurn {

inline constexpr size_t kShortInnerPathLength = 48;

std::string ShortInnerPath(const std::string& inner);

}  // namespace zurn
