/*
 * Produces archive bytes for the container tests in three ways: libarchive's writer streaming into
 * a vector through Append, an external archiver run by the shell in a scratch directory, and a
 * compound file carrying a marker. MakeArchive writes every member as a regular 0644 file and
 * aborts the process if opening, a header or data fails, so a broken fixture cannot pass as an
 * empty archive. MakeWithProgram instead returns an empty vector on failure, which the tests read
 * as the program being absent.
 */
#include "tests/containers/archive_maker.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/compound_builder.h"

namespace zurn::test {

namespace {

// Write callback for archive_write_open2: appends each block to the vector given as client data
// and reports the whole length as written, so libarchive never sees a short write.
la_ssize_t Append(archive*, void* data, const void* buffer, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(data);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  out->insert(out->end(), bytes, bytes + length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

std::vector<uint8_t> MakeArchive(const std::string& format, const std::string& filter,
                                 const std::vector<ArchiveMember>& members) {
  std::vector<uint8_t> out;
  archive* a = archive_write_new();
  archive_write_set_format_by_name(a, format.c_str());
  if (!filter.empty()) archive_write_add_filter_by_name(a, filter.c_str());
  // One byte per last block stops libarchive from padding the final block, so the output ends
  // where the archive's data ends.
  archive_write_set_bytes_in_last_block(a, 1);
  // Only the write callback is set, with &out as its data, so out must outlive the handle until
  // archive_write_free.
  if (archive_write_open2(a, &out, nullptr, Append, nullptr, nullptr) != ARCHIVE_OK) std::abort();
  for (const ArchiveMember& m : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
    if (archive_write_header(a, entry) != ARCHIVE_OK) std::abort();
    // An empty member skips the data call; its header already records a size of zero.
    if (!m.bytes.empty() && archive_write_data(a, m.bytes.data(), m.bytes.size()) < 0) std::abort();
    archive_entry_free(entry);
  }
  // Closing before freeing lets the filter flush its trailing bytes into out through Append.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

std::vector<uint8_t> MakeWithProgram(const std::string& command, const std::vector<ArchiveMember>& members) {
  namespace fs = std::filesystem;
  // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable array;
  // afterwards it holds the new directory's path.
  char pattern[] = "/tmp/zurn-archive-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  const fs::path dir(pattern);
  std::string names;
  for (const ArchiveMember& m : members) {
    std::ofstream(dir / m.name, std::ios::binary).write(reinterpret_cast<const char*>(m.bytes.data()),
                                                         static_cast<std::streamsize>(m.bytes.size()));
    names += " '" + m.name + "'";
  }
  std::string line = command;
  // Replaces the first "{out}" (5 characters) with the quoted path of out.arc inside the scratch
  // directory.
  line.replace(line.find("{out}"), 5, "'" + (dir / "out.arc").string() + "'");
  std::vector<uint8_t> result;
  // Runs from the scratch directory so members go in by their relative names; the archive is read
  // back only when the command exits with status 0.
  if (std::system(("cd '" + dir.string() + "' && " + line + names + " >/dev/null 2>&1").c_str()) == 0) {
    std::ifstream in(dir / "out.arc", std::ios::binary);
    result.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The scratch directory is removed whether or not the command succeeded.
  fs::remove_all(dir);
  return result;
}

std::vector<uint8_t> SampleCompoundFile(const std::string& marker) {
  CompoundBuilder builder;
  std::vector<uint8_t> stream(6000, 'x');
  // The marker starts at offset 100 of 6000 filler bytes, so it sits inside the stream rather than
  // at its start.
  std::copy(marker.begin(), marker.end(), stream.begin() + 100);
  builder.AddStream("WordDocument", stream);
  return builder.Build();
}

}  // namespace zurn::test
