/*
 * Works out the user's XDG base folders and opens our private folder in one. The base path is
 * created if missing, then the child is made and opened relative to the base's descriptor. Every
 * failure returns a closed handle with a message in error.
 */
#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/backup_copy.h"

namespace zurn {

std::string XdgBaseFolder(const std::string& value, const std::string& home, const char* belowHome) {
  if (value.starts_with('/')) return value;
  if (home.starts_with('/')) return home + belowHome;
  return {};
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

DirectoryHandle OpenPrivateFolder(const std::string& base, std::string& error) {
  if (!MakeFolders(base)) {
    error = "can not create " + base;
    return {};
  }
  // The user's own base folder is taken as named; the folder of ours in it
  // is never a link and never open to others.
  DirectoryHandle home = DirectoryHandle::OpenPath(base);
  if (!home.IsOpen()) {
    error = "can not open " + base;
    return {};
  }
  const std::string ours = base + "/" + kPrivateFolderName;
  // An existing entry is accepted here; the checks below decide whether it may be used.
  if (::mkdirat(home.fd(), kPrivateFolderName, 0700) != 0 && errno != EEXIST) {
    error = "can not create " + ours;
    return {};
  }
  DirectoryHandle folder = home.OpenChild(kPrivateFolderName, nullptr);
  struct stat st {};
  if (!folder.IsOpen() || ::fstat(folder.fd(), &st) != 0) {
    error = ours + " is not a folder of ours";
    return {};
  }
  // Group and other bits must all be clear: a 0750 folder is refused.
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    error = ours + " must belong to this user and be closed to others (0700)";
    return {};
  }
  return folder;
}

}  // namespace zurn
