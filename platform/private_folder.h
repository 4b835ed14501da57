#pragma once
// The user's base folders (state, configuration) and the folder of ours in
// them. "zurn" inside a base folder is created 0700, opened without following
// a link, and used only when the running user owns it and no one else may
// enter it, so no other user can plant, read or redirect what we keep there.

#include <string>

#include "platform/directory_handle.h"

namespace zurn {

inline constexpr const char* kPrivateFolderName = "zurn";

// A base folder from the value of its XDG variable: the value when it is an
// absolute path, else `home` followed by `belowHome` when `home` is absolute;
// "" when neither is known. An empty or relative value is ignored, as the XDG
// base directory rules say.
std::string XdgBaseFolder(const std::string& value, const std::string& home, const char* belowHome);

// The value of an environment variable, "" when it is not set.
std::string EnvironmentValue(const char* name);

// Opens BASE/zurn, creating missing folders (0700). A closed handle, with the
// reason in `error`, when it cannot be made safe.
DirectoryHandle OpenPrivateFolder(const std::string& base, std::string& error);

}  // namespace zurn
