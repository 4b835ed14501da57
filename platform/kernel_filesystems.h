#pragma once
// Kernel pseudo-filesystems (/proc, /sys, ...) hold "regular" files that are
// no documents: some block on read, some claim sizes of terabytes. The DOS
// services treat folders on them as empty and refuse to open their files, so
// that a walk over C:\ = "/" cannot hang or read without end.

namespace zurn {

// fd: an open file or folder. True when it lies on a kernel pseudo-filesystem.
bool OnKernelFilesystem(int fd);

}  // namespace zurn
