/*
 * Writes and reads zip archives wholly in memory with libzip. BuildZip adds each member to an
 * archive backed by an empty buffer source, closes it, then copies the finished bytes out of that
 * source. ListZip opens a byte vector read-only and extracts each member's name and inflated bytes
 * in directory order. Every libzip failure it checks is turned into std::runtime_error.
 */
#include "tests/support/zip_builder.h"

#include <zip.h>

#include <cstdio>
#include <stdexcept>

namespace zurn::test {

std::vector<uint8_t> BuildZip(const std::vector<ZipMember>& members) {
  // libzip writes no file for an empty archive: the end record alone.
  if (members.empty()) return {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) throw std::runtime_error("zip: can not start an archive");
  // Adds a reference so the buffer source outlives zip_close, which otherwise frees it with the
  // archive; the written bytes are read from it afterwards.
  zip_source_keep(buffer);
  for (const ZipMember& m : members) {
    // The data is not copied here; members must stay alive until zip_close writes them.
    zip_source_t* data = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, m.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip: can not add " + m.name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    // Fixed password "secret" with AES-256, matching ZipMember's encrypt flag.
    if (m.encrypt && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secret") != 0) {
      throw std::runtime_error("zip: can not encrypt " + m.name);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip: can not write");
  std::vector<uint8_t> out;
  // After zip_close the source holds the whole archive; its size is found by seeking to the end
  // and reading the position.
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  out.resize(static_cast<size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

std::vector<ZipMember> ListZip(const std::vector<uint8_t>& zip) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (buffer) zip_source_free(buffer);
    throw std::runtime_error("zip: can not open");
  }
  std::vector<ZipMember> members;
  // Entries are read by index in directory order; a member that cannot be opened or reads short
  // throws.
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    ZipMember m;
    m.name = st.name;
    m.bytes.resize(static_cast<size_t>(st.size));
    zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (f == nullptr || zip_fread(f, m.bytes.data(), m.bytes.size()) != static_cast<zip_int64_t>(m.bytes.size())) {
      throw std::runtime_error("zip: can not read " + m.name);
    }
    zip_fclose(f);
    members.push_back(std::move(m));
  }
  zip_discard(archive);
  return members;
}

}  // namespace zurn::test
