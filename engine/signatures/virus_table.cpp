#include "engine/signatures/virus_table.h"

#include "engine/signatures/signature_matcher.h"

namespace zurn {

void VirusTable::Prepare() { matcher_ = std::make_shared<const SignatureMatcher>(records); }

const SignatureMatcher* VirusTable::Matcher() const {
  // A record count that no longer agrees means the records were replaced.
  if (!matcher_ || matcher_->recordCount() != records.size()) return nullptr;
  return matcher_.get();
}

}  // namespace zurn
