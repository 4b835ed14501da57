// Word 2003 XML and Flat OPC XML files, known by the namespace of their
// vocabulary among their first bytes; read by the module zurn-xml.so.
#include <string_view>

#include "engine/containers/known_readers.h"

namespace zurn::containers {
namespace {

constexpr std::string_view kMarks[] = {
    "schemas.microsoft.com/office/word/2003/wordml",
    "schemas.microsoft.com/office/2006/xmlPackage",
};

}  // namespace

bool LooksLikeOfficeXml(std::span<const uint8_t> head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text.compare(first, 1, "<") != 0) return false;
  for (std::string_view mark : kMarks) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace zurn::containers
