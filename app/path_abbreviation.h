#pragma once
// The line the path panel shows: the path itself when it fits, otherwise the
// drive, three dots and as many trailing components as fit.

#include <functional>
#include <string>
#include <string_view>

namespace zurn {

using TextMeasure = std::function<int(std::string_view)>;

// Shortens path until measure() of it is at most width, keeping the part up to
// the first backslash and whole trailing components; stops at the shortest form
// (drive, "\...\", last component) even if that is still too wide.
std::string AbbreviatePath(const std::string& path, int width, const TextMeasure& measure);

// The abbreviated path padded with spaces to 511 characters, so that a shorter
// path paints over a longer one. A longer line is never cut.
std::string PathPanelLine(const std::string& path, int width, const TextMeasure& measure);

inline constexpr size_t kPathPanelLineLength = 511;

}  // namespace zurn
