// Find first/next and attributes: DOS directory enumeration over POSIX.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos_services.h"
#include "platform/kernel_filesystems.h"

namespace zurn {
namespace {

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A name that a DOS path cannot address: a backslash would split it, and a
// colon in second place would read as a drive. Returning it would make the
// caller open another file than the one found.
bool AddressableByDos(const std::string& name) {
  return name.find('\\') == std::string::npos && !(name.size() >= 2 && name[1] == ':');
}

// Regular files and directories only; nullopt for anything else (links,
// FIFOs, sockets, devices) and for entries that have gone.
std::optional<uint8_t> AttributesOf(const std::string& hostPath, const std::string& name, uint64_t* size) {
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
  uint8_t attribute = 0;
  if (S_ISDIR(st.st_mode)) attribute |= kAttrDirectory;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && S_ISREG(st.st_mode)) attribute |= kAttrReadOnly;
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") attribute |= kAttrHidden;
  if (size != nullptr) *size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return attribute;
}

}  // namespace

void DosServices::SplitMask(const std::string& pathMask, std::string& directory, std::string& mask) {
  size_t cut = pathMask.find_last_of("\\/");
  if (cut != std::string::npos) {
    directory = pathMask.substr(0, cut + 1);
    mask = pathMask.substr(cut + 1);
  } else if (pathMask.size() >= 2 && pathMask[1] == ':') {
    directory = pathMask.substr(0, 2);
    mask = pathMask.substr(2);
  } else {
    directory.clear();
    mask = pathMask;
  }
}

bool DosServices::FindFirst(const std::string& mask, uint8_t attributes, FindRecord& record) const {
  record = FindRecord{};
  std::string directory, nameMask;
  SplitMask(mask, directory, nameMask);
  auto resolved = Resolve(directory.empty() ? "." : directory, false);
  if (!resolved) return false;
  DIR* dir = ::opendir(resolved->host.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  bool listable = !OnKernelFilesystem(::dirfd(dir));
  while (listable) {
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (AddressableByDos(name) && MatchesDosMask(name, nameMask)) names.push_back(std::move(name));
  }
  ::closedir(dir);
  // Every directory but a drive's root lists "." and ".." first, as DOS did.
  if (!resolved->names.empty()) {
    for (const char* dots : {"..", "."}) {
      if (MatchesDosMask(dots, nameMask)) names.push_back(dots);
    }
  }
  std::sort(names.begin(), names.end());
  record.pending = std::move(names);
  record.hostDirectory = resolved->host;
  record.mask = nameMask;
  record.searchAttributes = attributes;
  return FindNext(record);
}

bool DosServices::FindNext(FindRecord& record) const {
  // Directories, hidden and system entries are found only when asked for;
  // read-only and archive bits never keep an entry back.
  const uint8_t selective = kAttrHidden | kAttrSystem | kAttrDirectory;
  while (record.next < record.pending.size()) {
    const std::string& name = record.pending[record.next++];
    uint64_t size = 0;
    auto attribute = AttributesOf(JoinHost(record.hostDirectory, name), name, &size);
    if (!attribute) continue;
    if ((*attribute & selective & ~record.searchAttributes) != 0) continue;
    record.name = name;
    record.attribute = *attribute;
    record.size = size;
    return true;
  }
  return false;
}

std::optional<uint8_t> DosServices::Attributes(const std::string& dosPath) const {
  auto resolved = Resolve(dosPath, false);
  if (!resolved) return std::nullopt;
  return AttributesOf(resolved->host, resolved->names.empty() ? std::string() : resolved->names.back(), nullptr);
}

}  // namespace zurn
