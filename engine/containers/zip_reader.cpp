// The zip reader and the package rewrite, built as the module zurn-zip.so
// (see reader_module.h); the program knows a zip by RecogniseZip alone.
#include "engine/containers/zip_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/containers/reader_module_entry.h"
#include "engine/containers/zip_file_source.h"
#include "engine/containers/zip_rewrite.h"

namespace zurn::containers {
namespace {

constexpr size_t kChunk = size_t{64} << 10;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipMember = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Only `text` is lowered, so `end` must already be lower case: ("Sheet1.XML", ".xml") is true,
// ("a.xml", ".XML") is false.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads up to `want` more bytes of `member` into `bytes`, each piece allowed by
// the budget first. -1 on a read error, 0 when the budget ran out, else 1.
int ReadMore(zip_file_t* member, std::vector<uint8_t>& bytes, uint64_t want, uint64_t stored,
             ContainerBudget& budget) {
  while (want > 0) {
    // Pieces are capped at kChunk, so a `want` of UINT64_MAX reads to the member's end 64 KiB at a
    // time.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(want, kChunk));
    const size_t at = bytes.size();
    // The vector grows first so zip_fread writes straight into it, then shrinks back to the count
    // actually read.
    bytes.resize(at + piece);
    const zip_int64_t n = zip_fread(member, bytes.data() + at, piece);
    if (n < 0) return -1;
    bytes.resize(at + static_cast<size_t>(n));
    // A read of zero bytes means the member has ended, which is not an error.
    if (n == 0) return 1;
    // The budget is asked after the piece is read, with the bytes held before it, its size and the
    // member's compressed size (0 when unknown).
    if (!budget.AllowBytes(at, static_cast<uint64_t>(n), stored)) return 0;
    want -= static_cast<uint64_t>(n);
  }
  return 1;
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

bool IsMacroSheetPart(std::string_view name) {
  // The name is lowered once, and "macrosheets/" may sit anywhere in the path, e.g.
  // "xl/macrosheets/sheet1.xml" or "XL/MacroSheets/Sheet1.BIN".
  const std::string lower = Lower(name);
  return lower.find("macrosheets/") != std::string::npos && (EndsWithNoCase(lower, ".xml") ||
                                                             EndsWithNoCase(lower, ".bin"));
}

ReadOutcome ReadZip(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  int error = ZIP_ER_OK;
  const ZipArchive archive = OpenZipReadOnly(source, error);
  if (!archive) return {ReadStatus::Damaged, "damaged zip file (" + ZipErrorText(error) + ")"};
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  ReadOutcome outcome;
  for (zip_int64_t i = 0; i < count; ++i) {
    // The member index is passed as the part count, clamped to fit uint32_t.
    if (!budget.AllowPart(static_cast<uint32_t>(std::min<zip_int64_t>(i, UINT32_MAX)))) {
      return {ReadStatus::OverLimit, budget.reason()};
    }
    zip_stat_t st;
    // A damaged member is recorded and skipped, and the rest of the archive is still read; a later
    // damage overwrites the message.
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      outcome = {ReadStatus::Damaged, "damaged zip file (a member without a name)"};
      continue;
    }
    const std::string name = st.name;
    if (name.empty() || name.back() == '/') continue;  // a folder
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      // Encryption is noted only while nothing else has been, and a later damaged member replaces
      // it.
      if (outcome.status == ReadStatus::Done) outcome = {ReadStatus::Encrypted, "encrypted zip member " + name};
      continue;
    }
    const uint64_t stored = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    const ZipMember member(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
    if (!member) {
      const int code = zip_error_code_zip(zip_get_error(archive.get()));
      outcome = {ReadStatus::Damaged, "zip member " + name + " can not be read (" + ZipErrorText(code) + ")"};
      continue;
    }
    InnerDocument inner;
    inner.name = name;
    inner.macroCode = IsMacroSheetPart(name);
    // Only the head is read first; a member that is not macro code and that the host finds not
    // worth reading is dropped before it is inflated in full.
    int read = ReadMore(member.get(), inner.bytes, kRecogniseBytes, stored, budget);
    if (read == 1 && !inner.macroCode && !module::Host().worthReading(inner.bytes)) continue;
    if (read == 1) read = ReadMore(member.get(), inner.bytes, UINT64_MAX, stored, budget);
    // Running out of budget ends the whole archive, not just this member.
    if (read == 0) return {ReadStatus::OverLimit, budget.reason()};
    if (read < 0) {
      outcome = {ReadStatus::Damaged, "zip member " + name + " is damaged"};
      continue;
    }
    if (!visit(std::move(inner))) return {ReadStatus::Stopped, ""};
  }
  // The result is Done unless some member was damaged or encrypted, in which case the last
  // recorded problem is returned.
  return outcome;
}

}  // namespace zurn::containers

namespace {
const zurn::containers::ZipMemberTools kZipTools{zurn::containers::ReadZipMember, zurn::containers::ReplaceZipMember};
}  // namespace

// Registers the zip reader together with the member read and replace tools that the module
// exports.
ZURN_READER_MODULE_WITH_ZIP_TOOLS(&kZipTools, {"zip", zurn::containers::ReadZip})
