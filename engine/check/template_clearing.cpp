#include <cctype>

#include "engine/check/document_check.h"

namespace zurn {

void DecideTemplateClearing(FileFlags& flags, std::string_view fileName) {
  flags.clearTemplateFlag = 1;
  const size_t dot = fileName.find('.');
  if (dot == std::string_view::npos) return;
  const std::string_view ext = fileName.substr(dot + 1, 3);
  auto is = [&](size_t i, char upper) {
    return i < ext.size() && std::toupper(static_cast<unsigned char>(ext[i])) == upper;
  };
  // Only the three characters after the first dot count: X.DOTS is a template too.
  if (is(0, 'D') && is(1, 'O') && is(2, 'T')) flags.clearTemplateFlag = 0;
}

}  // namespace zurn
