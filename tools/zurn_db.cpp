// zurn-db: builds the scrambled virus database from a plain-text signature list
// and lists a database back in the same text format.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/signatures/database_writer.h"
#include "engine/signatures/virus_database.h"
#include "scan/database_problem.h"
#include "tools/signature_list.h"

namespace {

// Every error, including a bad command line, ends with this status. A build with only warnings
// ends with 0.
constexpr int kExitFailure = 2;

constexpr const char* kHelpFooter = R"(
Signature list (the input of build, the output of list): plain text, one
record a line: 48 hexadecimal digits (the 24 bytes of the signature), one or
more blanks (spaces or tabs), then the virus name, 1 to 20 printable ASCII
characters (trailing blanks are dropped). Empty lines and lines whose first
non-blank character is '#' are skipped. At most 1456 records, at least one.
A name whose ninth character is '!' marks a virus that is found but never
removed. The first record in the list wins when two signatures match the
same bytes; build warns about repeated signatures and names with their line
numbers. Example:

  # 24 signature bytes in hexadecimal              name
  f71da918515a13e50a402dfaecb3154fd49010aa8f07ee21 Test.Word6.A

The database is written to a temporary file beside the output and renamed
into place, so a failed build leaves an existing database untouched.

Exit status: 0 success (warnings included), 2 an error.)";

// Returns the failure status, so callers can end with return Fail(...).
int Fail(const std::string& where, const std::string& message) {
  std::cerr << "zurn-db: " << where << ": " << message << '\n';
  return kExitFailure;
}

// std::string::copy moves at most kVirusNameLength characters and writes no terminator.
zurn::VirusRecord ToRecord(const zurn::tools::SignatureEntry& entry) {
  zurn::VirusRecord record;
  record.signature = entry.signature;
  entry.name.copy(record.name.data(), zurn::kVirusNameLength);
  return record;
}

// Writes `bytes` to a temporary file beside `target` and renames it into place,
// so that a failed build never leaves a partial database behind.
bool WriteAtomically(const std::string& target, const std::vector<uint8_t>& bytes,
                     std::string& error) {
  // The temporary file sits in the target's own folder, so the final rename stays on one file
  // system. A bare target "x.db" has an empty parent and gives the pattern "./.x.db.XXXXXX".
  std::filesystem::path path(target);
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // write may store fewer bytes than asked, so the loop resumes at done. EINTR retries; any other
  // error leaves done short of the size.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // errno is saved before close and unlink can change it.
  int savedErrno = errno;
  bool ok = done == bytes.size();
  // mkstemp creates the file readable and writable by its owner only. It is opened up to 0644
  // before it replaces the target.
  if (ok && fchmod(fd, 0644) != 0) ok = false;
  // A close failure is reported only when nothing failed earlier, so the first cause is kept.
  if (close(fd) != 0 && ok) {
    savedErrno = errno;
    ok = false;
  }
  // rename replaces an existing target in one step, so readers see either the old database or the
  // whole new one.
  if (ok && std::rename(name.data(), target.c_str()) != 0) {
    savedErrno = errno;
    ok = false;
  }
  // On success the temporary name no longer exists after the rename. On any failure it is removed,
  // so no stray file stays beside the target.
  if (!ok) {
    unlink(name.data());
    error = std::strerror(savedErrno);
  }
  return ok;
}

int Build(const std::string& listPath, const std::string& outputPath) {
  std::ifstream in(listPath);
  if (!in) return Fail(listPath, "cannot read the signature list");
  std::vector<zurn::tools::SignatureEntry> entries;
  zurn::tools::ListError error;
  // Parse errors point at the list line as path:line.
  if (!zurn::tools::ParseSignatureList(in, zurn::kMaxVirusRecords, entries, error)) {
    return Fail(listPath + ":" + std::to_string(error.line), error.message);
  }
  if (entries.empty()) return Fail(listPath, "the list holds no signatures: an empty database would find nothing");
  // Duplicates are only printed as warnings; the build still goes on and can exit 0.
  for (const auto& warning : zurn::tools::FindDuplicates(entries)) {
    std::cerr << "zurn-db: " << listPath << ":" << warning.line << ": warning: " << warning.message << '\n';
  }
  std::vector<zurn::VirusRecord> records;
  records.reserve(entries.size());
  for (const auto& e : entries) records.push_back(ToRecord(e));
  std::string writeError;
  if (!WriteAtomically(outputPath, zurn::BuildDatabaseImage(records), writeError)) {
    return Fail(outputPath, "cannot write the database: " + writeError);
  }
  return 0;
}

int List(const std::string& databasePath) {
  zurn::VirusTable table;
  // An empty string from the loader means the table is usable.
  const std::string problem = zurn::LoadUsableDatabase(databasePath, table);
  if (!problem.empty()) return Fail(databasePath, "cannot load the virus database: " + problem);
  for (const zurn::VirusRecord& record : table.records) {
    // The entry's line stays 0 because it does not come from a list.
    zurn::tools::SignatureEntry entry{record.signature, std::string(record.Name())};
    std::cout << zurn::tools::FormatSignatureLine(entry) << '\n';
  }
  // Flushing before testing the stream lets a failed write to standard output end with status 2
  // instead of 0.
  std::cout.flush();
  return std::cout ? 0 : Fail("standard output", "write error");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zurn-db " ZURN_VERSION ": builds and lists the virus database of zurn", "zurn-db"};
  app.set_version_flag("--version", "zurn-db " ZURN_VERSION);
  app.footer(kHelpFooter);
  // Exactly one of build and list must be given, so main only has to test whether build was
  // parsed.
  app.require_subcommand(1);

  std::string listPath, outputPath, databasePath;
  CLI::App* build = app.add_subcommand("build", "Build a database from a signature list");
  build->add_option("SIGNATURES", listPath, "signature list (text)")->required();
  build->add_option("-o,--output", outputPath, "database file to write")->required();
  CLI::App* list = app.add_subcommand("list", "List a database as a signature list");
  list->add_option("FILE", databasePath, "database file")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, version or error text and returns a code. Zero comes from --help
    // and --version; any other code becomes 2.
    int code = app.exit(e);
    return code == 0 ? 0 : kExitFailure;
  }
  if (*build) return Build(listPath, outputPath);
  return List(databasePath);
}
