// The floor of a scan: a plain loop that walks the given folders (a file
// named directly is read as it is) and reads every byte of every regular file
// 64 KiB at a time (open, read until end of file, close). Nothing more: no
// stat per file, no library walk, so zurn is measured against the least any
// program that reads the files must do. bench/compare.sh times it next to zurn.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

char buffer[65536];
uint64_t files = 0, bytes = 0;

void ReadFile(int fd) {
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes += static_cast<uint64_t>(n);
  close(fd);
  ++files;
}

// Takes ownership of `folder`.
void ReadFolder(int folder) {
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (entry->d_type == DT_DIR) {
      const int child = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) ReadFolder(child);
    } else if (entry->d_type == DT_REG) {
      const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) ReadFile(fd);
    }
  }
  closedir(listing);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const int folder = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      close(fd);
      ReadFolder(folder);
    } else {
      ReadFile(fd);
    }
  }
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(bytes));
  return 0;
}
