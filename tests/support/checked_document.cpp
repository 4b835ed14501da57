/*
 * Wraps an in-memory document and a prepared one-record table. Each check resets the shared
 * context's result to NotChecked, then runs the project-searching check or the classic one.
 */
#include "tests/support/checked_document.h"

#include "engine/check/document_check.h"

namespace zurn::test {

CheckedDocument::CheckedDocument(std::vector<uint8_t> bytes, const std::array<uint8_t, kSignatureLength>& signature,
                                 std::string_view name)
    : file(std::move(bytes)) {
  table.records = {MakeRecord(signature, name)};
  table.Prepare();
}

CheckResult CheckedDocument::Check(bool projectSearch) {
  ctx.result = CheckResult::NotChecked;
  projectSearch ? CheckDocumentWithProjects(ctx) : CheckDocument(ctx);
  return ctx.result;
}

}  // namespace zurn::test
