// Reads archives and prints what was read, for bench/archive_reading.sh:
//   archive_read_figures reader FILE...      through the container readers, following
//                                            archives inside archives, under the default limits
//   archive_read_figures libarchive FILE...  libarchive alone: every member's data read
//                                            into memory, archives inside followed (the
//                                            floor for the same walk)
// Prints one line: files, members handed over (reader) or read (libarchive), bytes.

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/containers/container_reader.h"
#include "engine/io/memory_file.h"
#include "platform/posix_file.h"

namespace {

using namespace zurn;

struct Totals {
  uint64_t members = 0;
  uint64_t bytes = 0;
};

const containers::ContainerReader* ReaderFor(FileIO& file) {
  std::vector<uint8_t> head(containers::kRecogniseBytes);
  if (!file.Seek(0)) return nullptr;
  const int64_t got = file.Read(head.data(), head.size());
  if (got <= 0) return nullptr;
  head.resize(static_cast<size_t>(got));
  for (const auto& reader : containers::AllContainerReaders()) {
    if (reader.recognise(head)) return &reader;
  }
  return nullptr;
}

void ReadTree(FileIO& file, containers::ContainerBudget& budget, Totals& totals) {
  const containers::ContainerReader* reader = ReaderFor(file);
  if (reader == nullptr) return;
  reader->read(file, budget, [&](containers::InnerDocument&& inner) {
    ++totals.members;
    totals.bytes += inner.bytes.size();
    MemoryFile nested(std::move(inner.bytes));
    if (budget.Enter()) {
      ReadTree(nested, budget, totals);
      budget.Leave();
    }
    return true;
  });
}

// The formats and filters the archive reader enables, so both walk the same tree.
archive* NewReader() {
  archive* a = archive_read_new();
  for (auto add : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2, archive_read_support_filter_xz,
                   archive_read_support_filter_lzma, archive_read_support_filter_lzip, archive_read_support_filter_zstd,
                   archive_read_support_filter_lz4, archive_read_support_filter_compress, archive_read_support_format_tar,
                   archive_read_support_format_cpio, archive_read_support_format_7zip, archive_read_support_format_cab,
                   archive_read_support_format_rar, archive_read_support_format_rar5, archive_read_support_format_raw}) {
    add(a);
  }
  return a;
}

la_ssize_t ReadMemory(archive*, void* data, const void** out) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(data);
  *out = bytes->data();
  const auto size = static_cast<la_ssize_t>(bytes->size());
  bytes->clear();  // handed over once
  return size;
}

// Every member's data read into memory; a member that is itself an archive
// (a format of the list, or a compressed file) is read the same way.
void ReadWithLibarchive(archive* a, Totals& totals, int depth) {
  std::vector<uint8_t> member;
  std::vector<uint8_t> buffer(64 * 1024);
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    if (archive_format(a) == ARCHIVE_FORMAT_RAW && archive_filter_count(a) == 1) return;  // no archive
    ++totals.members;
    member.clear();
    for (la_ssize_t got; (got = archive_read_data(a, buffer.data(), buffer.size())) > 0;) {
      member.insert(member.end(), buffer.begin(), buffer.begin() + got);
    }
    totals.bytes += member.size();
    if (depth >= 17 || member.empty()) continue;
    archive* inner = NewReader();
    std::vector<uint8_t> copy = member;
    if (archive_read_open(inner, &copy, nullptr, ReadMemory, nullptr) == ARCHIVE_OK) {
      ReadWithLibarchive(inner, totals, depth + 1);
    }
    archive_read_free(inner);
  }
}

void ReadWithLibarchive(const char* path, Totals& totals) {
  archive* a = NewReader();
  if (archive_read_open_filename(a, path, 64 * 1024) == ARCHIVE_OK) ReadWithLibarchive(a, totals, 0);
  archive_read_free(a);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "reader") != 0 && std::strcmp(argv[1], "libarchive") != 0)) {
    std::fprintf(stderr, "usage: archive_read_figures reader|libarchive FILE...\n");
    return 2;
  }
  const bool reader = std::strcmp(argv[1], "reader") == 0;
  Totals totals;
  for (int i = 2; i < argc; ++i) {
    if (reader) {
      PosixFile file = PosixFile::Open(argv[i], /*writable=*/false);
      if (!file.IsOpen()) continue;
      containers::ContainerBudget budget;
      ReadTree(file, budget, totals);
    } else {
      ReadWithLibarchive(argv[i], totals);
    }
  }
  std::printf("%d files, %llu members, %llu bytes\n", argc - 2, static_cast<unsigned long long>(totals.members),
              static_cast<unsigned long long>(totals.bytes));
  return 0;
}
