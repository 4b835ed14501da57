// Every kind of container around an infected document: the readers, tried
// on each level as the check tries them, lead the document check (or, for
// macro code, the raw search) to the signature, and the path of inner names
// says where it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "engine/check/document_check.h"
#include "engine/containers/container_check.h"
#include "engine/search/whole_file_scan.h"
#include "tests/containers/reader_run.h"
#include "tests/support/checked_document.h"
#include "tests/support/container_kinds.h"
#include "tests/support/sample_word_documents.h"
#include "tests/support/test_records.h"

namespace zurn::containers::test {
namespace {

using zurn::test::CheckedDocument;

const auto kSignature = zurn::test::SeededSignature(2201);

// The inner path where the signature is found: the document itself is
// checked first, then every reader that recognises it, depth first.
std::optional<std::string> FindInfection(const std::vector<uint8_t>& bytes, bool macroCode, int depth = 0) {
  CheckedDocument doc(bytes, kSignature, "Test.Inner");
  const CheckResult result = macroCode ? ScanWholeFile(doc.ctx, false) : doc.Check();
  if (result == CheckResult::Infected) return std::string();
  if (macroCode || depth > 4) return std::nullopt;
  const std::span<const uint8_t> head(bytes.data(), std::min(bytes.size(), kRecogniseBytes));
  for (const ContainerReader& reader : AllContainerReaders()) {
    if (!reader.recognise(head)) continue;
    for (const InnerDocument& inner : RunReader(reader.kind, bytes).documents) {
      if (auto below = FindInfection(inner.bytes, inner.macroCode, depth + 1)) {
        return below->empty() ? inner.name : inner.name + "/" + *below;
      }
    }
  }
  return std::nullopt;
}

TEST(ReaderToCheck, ASignatureInsideEachKindIsFoundWithItsInnerPath) {
  const std::vector<uint8_t> infected = zurn::test::BuildWord97Sample(kSignature);
  ASSERT_TRUE(FindInfection(infected, false).has_value());
  const auto cases = zurn::test::ContainerKindSamples(infected, kSignature);
  for (const auto& c : cases) {
    // Not found by the document check alone: only through the readers.
    CheckedDocument plain(c.bytes, kSignature, "Test.Inner");
    EXPECT_NE(plain.Check(), CheckResult::Infected) << c.kind;
    EXPECT_EQ(FindInfection(c.bytes, false), c.inner) << c.kind;
    // The engine's own container check finds it in the same place.
    CheckedDocument whole(c.bytes, kSignature, "Test.Inner");
    whole.ctx.result = CheckResult::NotChecked;
    CheckWithContainers(whole.ctx, &CheckDocumentWithProjects);
    EXPECT_EQ(whole.ctx.result, CheckResult::Infected) << c.kind;
    EXPECT_EQ(whole.ctx.inner, c.inner) << c.kind;
  }
}

}  // namespace
}  // namespace zurn::containers::test
