#pragma once
// Builds archives in memory for the container tests with libarchive's writer,
// and through Debian's archivers (7zz, gcab) for what the writer cannot make.

#include <cstdint>
#include <string>
#include <vector>

namespace zurn::test {

struct ArchiveMember {
  std::string name;
  std::vector<uint8_t> bytes;
};

// `format` and `filter` as libarchive names them ("ustar", "7zip", "cpio";
// "gzip", "bzip2", "xz", "zstd", "lz4", "compress", "" for none). "raw" makes
// a compressed single file of the one member.
std::vector<uint8_t> MakeArchive(const std::string& format, const std::string& filter,
                                 const std::vector<ArchiveMember>& members);

// Runs an archiver on members written to a scratch folder and returns the
// archive it made; empty when the program is missing or fails. `command`
// holds "{out}" for the archive's path; the members' names follow it.
std::vector<uint8_t> MakeWithProgram(const std::string& command, const std::vector<ArchiveMember>& members);

// A compound file holding one stream with a recognisable run of bytes: what
// the reader must hand over unchanged.
std::vector<uint8_t> SampleCompoundFile(const std::string& marker);

}  // namespace zurn::test
