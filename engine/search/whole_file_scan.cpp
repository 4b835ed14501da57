#include "engine/search/whole_file_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "engine/io/read_ahead.h"

#include "engine/search/signature_search.h"

namespace zurn {
namespace {

constexpr size_t kCarryOver = kSignatureLength;                // 24
constexpr size_t kChunkSize = kScanBufferSize - kCarryOver;    // 2088

// Each hit raises one buffer byte by 2, so a byte position can take part in at
// most 128 hits before its values repeat; this many hits in one buffer means a
// database whose signatures chase each other round, and the pass moves on.
constexpr size_t kMaxHitsPerChunk = kScanBufferSize * 128;

}  // namespace

CheckResult ScanWholeFile(ScanContext& ctx, bool cure) {
  // One index for the whole pass, even for a table nobody prepared.
  std::optional<SignatureMatcher> local;
  const SignatureMatcher* matcher = ctx.virusTable->Matcher();
  if (matcher == nullptr) matcher = &local.emplace(ctx.virusTable->records);
  return ScanWholeFileWith(
      ctx, cure,
      [matcher](ScanContext& c, int16_t length) { return SearchSignatures(c, length, *matcher); },
      kWholeFileChunksPerRead, [matcher](const uint8_t* bytes, size_t length) { return matcher->Occurs(bytes, length); });
}

CheckResult ScanWholeFileWith(ScanContext& ctx, bool cure, const WindowSearch& search, size_t chunksPerRead,
                              const BlockFilter& mayHold) {
  ctx.wordDocStart = -1;
  ctx.wordDocInMini = 0;
  ctx.infectedMacroIndex = -1;

  FileIO& file = *ctx.file;
  const int64_t size = file.Size();
  if (size < 0 || !file.Seek(0)) return CheckResult::FileError;

  uint8_t* buffer = ctx.scanBuffer.data();
  std::memset(buffer, 0, kCarryOver);

  // The bytes of several chunks, read at once. Cure writes land only on the
  // chunk being searched and on the 24 bytes before it, never on a chunk still
  // waiting here, so what is waiting is what a read after the writes would give.
  chunksPerRead = std::max<size_t>(chunksPerRead, 1);
  size_t blockSize =
      static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(chunksPerRead * kChunkSize)));
  // The carry-over of the chunk to come sits in front of the block's bytes,
  // so the filter sees every byte a window of this block would.
  const auto blockWithCarry = std::make_unique_for_overwrite<uint8_t[]>(kCarryOver + blockSize);
  uint8_t* block = blockWithCarry.get() + kCarryOver;  // only read bytes are used
  size_t blockFilled = 0;
  size_t blockUsed = 0;

  // A filtered pass over more than one block reads the next block while the
  // current one is searched. The file is touched only while no read is in
  // flight: a block that may hold a signature waits for it first.
  std::unique_ptr<uint8_t[]> spareWithCarry;
  std::optional<ReadAhead> ahead;
  if (mayHold && size > static_cast<int64_t>(blockSize)) {
    spareWithCarry = std::make_unique_for_overwrite<uint8_t[]>(kCarryOver + blockSize);
    ahead.emplace(file);
  }
  uint8_t* spare = spareWithCarry ? spareWithCarry.get() + kCarryOver : nullptr;
  int64_t aheadGot = -1;
  bool aheadReady = false;  // aheadGot holds the read of the next block, into `spare`
  const auto finishAhead = [&] {
    if (ahead && ahead->InFlight()) {
      aheadGot = ahead->Wait();
      aheadReady = true;
    }
  };

  // A 64-bit remainder: files past 2 GB are searched to their end too.
  int64_t remainder = size;
  uint64_t chunkStart = 0;
  while (remainder > 0) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(remainder, kChunkSize));
    if (blockUsed == blockFilled) {
      const size_t wanted = static_cast<size_t>(std::min<int64_t>(remainder, static_cast<int64_t>(blockSize)));
      finishAhead();
      int64_t got;
      if (aheadReady) {
        aheadReady = false;
        std::swap(block, spare);
        got = aheadGot;
      } else {
        got = file.Seek(chunkStart) ? file.Read(block, wanted) : -1;
      }
      if (got < 0 && chunksPerRead > 1) {
        // Go on one chunk at a time: the chunks before a bad spot are still
        // searched, as a reader of single chunks would.
        chunksPerRead = 1;
        blockSize = std::min(blockSize, kChunkSize);
        ahead.reset();
        continue;
      }
      if (got < 0) return CheckResult::FileError;
      blockFilled = static_cast<size_t>(got);
      blockUsed = 0;
      if (ahead && blockFilled == wanted && remainder > static_cast<int64_t>(wanted)) {
        const auto next = static_cast<size_t>(std::min<int64_t>(remainder - static_cast<int64_t>(wanted),
                                                                static_cast<int64_t>(blockSize)));
        ahead->Start(chunkStart + wanted, spare, next);
      }
      // Before the first chunk the carry-over is zero filler, no file bytes.
      const size_t carried = chunkStart == 0 ? 0 : kCarryOver;
      std::memcpy(block - carried, buffer, carried);
      if (mayHold && blockFilled == wanted && !mayHold(block - carried, carried + blockFilled)) {
        // No signature here: the chunks of this block would find nothing and
        // write nothing; the next carry-over is the block's last bytes.
        if (blockFilled >= kCarryOver) std::memcpy(buffer, block + blockFilled - kCarryOver, kCarryOver);
        remainder -= static_cast<int64_t>(blockFilled);
        chunkStart += blockFilled;
        blockUsed = blockFilled;
        continue;
      }
      finishAhead();  // the chunks below may write to the file
    }
    // Fewer bytes than the size promised: never search bytes that were not read.
    if (blockFilled - blockUsed < chunk) return CheckResult::FileError;
    std::memcpy(buffer + kCarryOver, block + blockUsed, chunk);
    blockUsed += chunk;
    const bool firstChunk = chunkStart == 0;
    const auto searched = static_cast<int16_t>(kCarryOver + chunk);

    for (size_t hits = 0; hits < kMaxHitsPerChunk; ++hits) {
      // Before the first chunk the carry-over is zero filler, not file bytes: a
      // match that starts there is no occurrence in the file. The search alters
      // the match's first byte, so such a match shows as a changed carry-over.
      std::array<uint8_t, kCarryOver> carryBefore;
      std::memcpy(carryBefore.data(), buffer, kCarryOver);
      const auto nameBefore = ctx.virusName;
      const int8_t statusBefore = ctx.flags->removalStatus;

      if (search(ctx, searched) != CheckResult::Infected) break;

      if (firstChunk && std::memcmp(carryBefore.data(), buffer, kCarryOver) != 0) {
        ctx.virusName = nameBefore;
        ctx.flags->removalStatus = statusBefore;
        continue;
      }
      if (!cure) {
        if (ctx.hasVbaOrWorkbook) ctx.flags->removalStatus = kNotRemovable;
        return CheckResult::Infected;
      }
      // Put the altered bytes back; the next check of the file shows whether
      // the writes took, so their results are not examined here.
      file.Seek(chunkStart);
      file.Write(buffer + kCarryOver, chunk);
      if (chunkStart >= kCarryOver) {
        file.Seek(chunkStart - kCarryOver);
        file.Write(buffer, kCarryOver);
      }
    }

    std::memcpy(buffer, buffer + kChunkSize, kCarryOver);
    remainder -= static_cast<int64_t>(kChunkSize);
    chunkStart += kChunkSize;
  }
  return CheckResult::Clean;
}

}  // namespace zurn
