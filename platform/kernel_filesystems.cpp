/*
 * Tells whether an open descriptor lies on a kernel pseudo-filesystem by looking up its fstatfs
 * type in a fixed list of magic numbers.
 */
#include "platform/kernel_filesystems.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>

namespace zurn {

bool OnKernelFilesystem(int fd) {
  static constexpr std::array<unsigned long, 13> kPseudo = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,     DEBUGFS_MAGIC,       TRACEFS_MAGIC,     SECURITYFS_MAGIC,
      SELINUX_MAGIC,    SMACK_MAGIC,     CGROUP_SUPER_MAGIC,  CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
      PSTOREFS_MAGIC,   EFIVARFS_MAGIC,  DEVPTS_SUPER_MAGIC,
  };
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  // Kept to the low 32 bits, since a wider or sign-extended f_type would match no listed magic.
  auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
  return std::find(kPseudo.begin(), kPseudo.end(), type) != kPseudo.end();
}

}  // namespace zurn
