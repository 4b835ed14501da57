#pragma once
// `--backup DIR`: the original of a document, copied before the first write
// to it. The copy keeps the document's path below the scanned folder; the
// folders on the way are made 0700 and entered without following a link; the
// copy is created exclusively (0600), so an existing copy is never overwritten
// (a later copy of the same name gets ".1", ".2", ... appended) and no link
// planted in DIR can send the copy elsewhere.

#include <string>
#include <vector>

#include "platform/directory_handle.h"
#include "platform/posix_file.h"

namespace zurn {

// Copies all of `source` to BACKUP/folders.../name and syncs it. `backupRoot`
// is made when missing. The host path of the copy goes to `copyPath`; false,
// with the reason in `error`, when no complete copy was made.
bool CopyToBackup(const std::string& backupRoot, const std::vector<std::string>& folders, const std::string& name,
                  PosixFile& source, std::string& copyPath, std::string& error);

// Makes each missing folder of an absolute host path, mode 0700.
bool MakeFolders(const std::string& hostPath);

}  // namespace zurn
