#include "scan/file_mask.h"

#include <fnmatch.h>

#include "platform/dos_services.h"

namespace zurn {

bool MatchesFileMask(const std::string& name, const std::string& mask, bool glob) {
  if (!glob) return MatchesDosMask(name, mask);
  // A leading dot is matched like any other character: the walk already
  // decides which entries it shows.
  return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace zurn
