#include "scan/virus_name_list.h"

#include <algorithm>

namespace zurn {
namespace {

// Zero-terminated strings of unsigned bytes, compared byte by byte.
int CompareNames(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int16_t BuildVirusNameList(std::vector<std::string>& names) {
  size_t n = names.size();
  size_t i = 1;
  while (i < n) {
    size_t j = 0;
    while (j < i && CompareNames(names[j], names[i]) < 0) ++j;
    if (j < i && CompareNames(names[j], names[i]) == 0) {
      // A duplicate: close the gap and look at this slot again.
      --n;
      for (size_t k = i; k < n; ++k) names[k] = names[k + 1];
      continue;
    }
    if (j < i) {
      std::string saved = names[i];
      for (size_t k = i; k > j; --k) names[k] = names[k - 1];
      names[j] = saved;
    }
    ++i;
  }
  // The space sorts before every printable character: blank-led names lead.
  while (n > 0 && !names[0].empty() && names[0][0] == ' ') {
    --n;
    for (size_t k = 0; k < n; ++k) names[k] = names[k + 1];
  }
  return static_cast<int16_t>(n);
}

std::vector<std::string> VirusNameList(const VirusTable& table) {
  std::vector<std::string> names;
  names.reserve(table.records.size());
  for (const VirusRecord& record : table.records) names.emplace_back(record.Name());
  names.resize(static_cast<size_t>(BuildVirusNameList(names)));
  return names;
}

bool IsListedNonRemovable(const std::string& name) {
  return (name.size() > 6 && name[6] == '!') || (name.size() > 8 && name[8] == '!');
}

}  // namespace zurn
