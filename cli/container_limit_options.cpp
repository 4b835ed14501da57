/*
 * Registers five CLI11 options in one help group. Each option writes straight into the caller's
 * `limits` when the command line is parsed, so `limits` must outlive that parse. Each help text
 * quotes the default from a freshly constructed ContainerLimits, and the archive paragraph is
 * added to the app's footer.
 */
#include "cli/container_limit_options.h"

#include <limits>
#include <string>

namespace zurn {

namespace {

// Shifts right by 20 bits, so the value is rounded down to whole mebibytes: 100 << 20 gives
// "100M", and 1.5 MiB would show as "1M".
std::string Mib(uint64_t bytes) { return std::to_string(bytes >> 20) + "M"; }

// The raw string opens with a line break and a blank line, so the paragraph sits apart from
// whatever footer the app already has.
constexpr const char* kArchivesAndMail = R"(

Archives and mail: tar, cpio, 7z, cab and rar archives, gzip, bzip2, xz,
lzip, zstd, lz4 and compress files, mail (.eml), mbox mailboxes and
single-file web pages (.mht) are known by their content and read member by
member; a result names the file and the member's path inside it (in a
mailbox: message N/attachment). A virus inside an archive or mail is reported
non_removable and nothing is written: zurn never rewrites an archive or a
mailbox. An archive or mail that is encrypted, damaged or hits one of the
limits above is not checked, with the reason (what was read before still
counts).)";

}  // namespace

void AddContainerLimitOptions(CLI::App& app, containers::ContainerLimits& limits) {
  // Taken from a default-constructed value rather than from `limits`, so the help shows the
  // defaults even if the caller preset other numbers.
  const containers::ContainerLimits defaults;
  // The footer is appended to, not replaced, so calling this twice would repeat the paragraph.
  app.footer(app.get_footer() + kArchivesAndMail);
  const char* group = "Archives and mail (a file that hits a limit is not checked)";
  // An empty description keeps CLI11 from printing the range in the help; values outside 1..1000
  // are still rejected.
  app.add_option("--max-depth", limits.maxDepth,
                 "archives and mail inside one another, at most (default " + std::to_string(defaults.maxDepth) + ")")
      ->group(group)
      ->check(CLI::Range(1u, 1000u).description(""));
  app.add_option("--max-members", limits.maxPartsPerContainer,
                 "members of one archive, messages of one mailbox or parts of one message, at most (default " +
                     std::to_string(defaults.maxPartsPerContainer) + ")")
      ->group(group)
      ->check(CLI::Range(1u, std::numeric_limits<uint32_t>::max()).description(""));
  // With AsSizeValue(false) a K is 1024, so "2M" becomes 2097152 before the range check runs; the
  // check then rejects 0.
  app.add_option("--max-member-size", limits.maxBytesPerPart,
                 "bytes unpacked for one member, at most; K, M and G suffixes (default " +
                     Mib(defaults.maxBytesPerPart) + ")")
      ->group(group)
      ->transform(CLI::AsSizeValue(false).description(""))
      ->check(CLI::Range(uint64_t{1}, std::numeric_limits<uint64_t>::max()).description(""))
      ->type_name("SIZE");
  app.add_option("--max-unpacked", limits.maxBytesPerFile,
                 "bytes unpacked below one archive or mail file named or found, at most (default " +
                     Mib(defaults.maxBytesPerFile) + ")")
      ->group(group)
      ->transform(CLI::AsSizeValue(false).description(""))
      ->check(CLI::Range(uint64_t{1}, std::numeric_limits<uint64_t>::max()).description(""))
      ->type_name("SIZE");
  // The ratio must be a whole number of at least 1.
  app.add_option("--max-ratio", limits.maxRatio,
                 "unpacked bytes per stored byte of a member larger than 1M, at most (default " +
                     std::to_string(defaults.maxRatio) + ")")
      ->group(group)
      ->check(CLI::Range(uint64_t{1}, std::numeric_limits<uint64_t>::max()).description(""));
}

}  // namespace zurn
