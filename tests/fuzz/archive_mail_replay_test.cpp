// The archive or the mail fuzz target over its kept findings, its seeds and
// their prefixes. Built once per target.

#include <gtest/gtest.h>

#include "fuzz/archive_mail_seeds.h"
#include "tests/fuzz/replay_inputs.h"

namespace zurn {
namespace {

TEST(ArchiveMailFuzzReplay, KeptFindingsSeedsAndPrefixes) {
  test::ReplayKeptFindingsSeedsAndPrefixes(ZURN_FUZZ_MAIL ? "regressions-mail" : "regressions-archive",
                                           ZURN_FUZZ_MAIL ? fuzz::MailSeeds() : fuzz::ArchiveSeeds());
}

}  // namespace
}  // namespace zurn
