/*
 * Opens a compound document in memory, visits every VBA module the project reader reports, and
 * takes evenly spaced signature-length windows from each module's stored bytes past its source
 * offset and from its decompressed source. The compound tables are freed on both the failed-open
 * path and the normal path.
 */
#include "tests/support/vba_module_samples.h"

#include <algorithm>
#include <span>

#include "engine/vba/vba_project_reader.h"
#include "tests/support/opened_document.h"

namespace zurn::test {
namespace {

std::vector<SignatureBytes> Windows(std::span<const uint8_t> bytes, size_t count) {
  std::vector<SignatureBytes> out;
  if (bytes.size() < kSignatureLength || count == 0) return out;
  const size_t last = bytes.size() - kSignatureLength;
  for (size_t k = 0; k < count; ++k) {
    // Start positions run evenly from 0 to last inclusive; e.g. 100 bytes, 24-byte windows, count
    // 3: last is 76, so windows start at 0, 38 and 76. A count of 1 takes position 0 and avoids
    // dividing by zero.
    const size_t at = count == 1 ? 0 : last * k / (count - 1);
    SignatureBytes w;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kSignatureLength, w.begin());
    if (std::all_of(w.begin(), w.end(), [](uint8_t b) { return b == 0; })) continue;
    // A repeated window is kept once, so fewer than count windows can come back.
    if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  }
  return out;
}

}  // namespace

std::vector<ModuleSamples> SampleVbaModules(const std::vector<uint8_t>& document, size_t perKind) {
  std::vector<ModuleSamples> out;
  OpenedDocument doc(document);
  if (!doc.Open()) {
    FreeCompoundTables(doc.ctx);
    return out;
  }
  VbaProjectReader reader(doc.ctx);
  reader.ForEachModule([&](VbaModuleView& m) {
    ModuleSamples s;
    s.projectVersion = m.projectVersion;
    if (m.entry.sourceOffset < m.stored.size()) s.stored = Windows(m.stored.subspan(m.entry.sourceOffset), perKind);
    s.source = Windows(m.Source(), perKind);
    out.push_back(std::move(s));
    return true;
  });
  FreeCompoundTables(doc.ctx);
  return out;
}

}  // namespace zurn::test
