#include "engine/search/whole_file_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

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

// Where the pass stands: the chunk to search next, the bytes left, and the
// carry-over (the 24 bytes before that chunk, zero filler before the first)
// at the front of the context's scan buffer.
class Pass {
 public:
  Pass(ScanContext& ctx, bool cure, const WindowSearch& search, int64_t size)
      : ctx_(ctx), cure_(cure), search_(search), remainder_(size), buffer_(ctx.scanBuffer.data()) {
    std::memset(buffer_, 0, kCarryOver);
  }

  bool done() const { return remainder_ <= 0; }
  uint64_t chunkStart() const { return chunkStart_; }
  const uint8_t* carryOver() const { return buffer_; }

  // Searches the chunks of `filled` bytes read at chunkStart, chunk by chunk,
  // writing what a cure alters back while holding `fileLock` (when given).
  // Nothing when every chunk was searched and the pass goes on; otherwise its
  // result: Infected, or FileError when fewer bytes than a chunk were read.
  std::optional<CheckResult> SearchChunks(const uint8_t* bytes, size_t filled, std::mutex* fileLock) {
    size_t used = 0;
    do {
      const size_t chunk = static_cast<size_t>(std::min<int64_t>(remainder_, kChunkSize));
      // Fewer bytes than the size promised: never search bytes that were not read.
      if (filled - used < chunk) return CheckResult::FileError;
      std::memcpy(buffer_ + kCarryOver, bytes + used, chunk);
      used += chunk;
      if (std::optional<CheckResult> stop = SearchChunk(chunk, fileLock)) return stop;
      std::memcpy(buffer_, buffer_ + kChunkSize, kCarryOver);
      remainder_ -= static_cast<int64_t>(kChunkSize);
      chunkStart_ += kChunkSize;
    } while (remainder_ > 0 && used < filled);
    return std::nullopt;
  }

  // Goes past `filled` bytes read at chunkStart without searching them (no
  // signature occurs there); `end` is just past their last byte. Their last
  // bytes become the carry-over.
  void PassOver(const uint8_t* end, size_t filled) {
    if (filled >= kCarryOver) std::memcpy(buffer_, end - kCarryOver, kCarryOver);
    remainder_ -= static_cast<int64_t>(filled);
    chunkStart_ += filled;
  }

 private:
  std::optional<CheckResult> SearchChunk(size_t chunk, std::mutex* fileLock) {
    FileIO& file = *ctx_.file;
    const bool firstChunk = chunkStart_ == 0;
    const auto searched = static_cast<int16_t>(kCarryOver + chunk);
    for (size_t hits = 0; hits < kMaxHitsPerChunk; ++hits) {
      // Before the first chunk the carry-over is zero filler, not file bytes: a
      // match that starts there is no occurrence in the file. The search alters
      // the match's first byte, so such a match shows as a changed carry-over.
      std::array<uint8_t, kCarryOver> carryBefore;
      std::memcpy(carryBefore.data(), buffer_, kCarryOver);
      const auto nameBefore = ctx_.virusName;
      const int8_t statusBefore = ctx_.flags->removalStatus;

      if (search_(ctx_, searched) != CheckResult::Infected) break;

      if (firstChunk && std::memcmp(carryBefore.data(), buffer_, kCarryOver) != 0) {
        ctx_.virusName = nameBefore;
        ctx_.flags->removalStatus = statusBefore;
        continue;
      }
      if (!cure_) {
        if (ctx_.hasVbaOrWorkbook) ctx_.flags->removalStatus = kNotRemovable;
        return CheckResult::Infected;
      }
      // Put the altered bytes back; the next check of the file shows whether
      // the writes took, so their results are not examined here.
      std::unique_lock<std::mutex> lock;
      if (fileLock != nullptr) lock = std::unique_lock(*fileLock);
      file.Seek(chunkStart_);
      file.Write(buffer_ + kCarryOver, chunk);
      if (chunkStart_ >= kCarryOver) {
        file.Seek(chunkStart_ - kCarryOver);
        file.Write(buffer_, kCarryOver);
      }
    }
    return std::nullopt;
  }

  ScanContext& ctx_;
  const bool cure_;
  const WindowSearch& search_;
  int64_t remainder_;  // 64-bit: files past 2 GB are searched to their end too
  uint64_t chunkStart_ = 0;
  uint8_t* const buffer_;
};

// Blocks read and looked at ahead, on two threads, for as long as every read
// gives the whole block. A block that may hold a signature is read again and
// searched chunk by chunk. Nothing when the pass is to go on reading in order
// from its chunkStart (at the end, or at a block that came back short).
std::optional<CheckResult> SearchReadAhead(Pass& pass, FileIO& file, int64_t size, size_t blockSize,
                                           const ReadAhead::Look& mayHold) {
  ReadAhead ahead(file, static_cast<uint64_t>(size), blockSize, mayHold);
  std::unique_ptr<uint8_t[]> bytes;  // a block read again
  while (std::optional<ReadAhead::Block> block = ahead.Next()) {
    if (block->got != static_cast<int64_t>(block->wanted)) return std::nullopt;
    // The look saw the block's own bytes; an occurrence that begins in the
    // carry-over ends within the block's first 23 bytes.
    bool mayHoldHere = block->marked;
    if (!mayHoldHere && pass.chunkStart() != 0) {
      std::array<uint8_t, 2 * kCarryOver - 1> seam;
      const size_t head = std::min(block->wanted, kCarryOver - 1);
      std::memcpy(seam.data(), pass.carryOver(), kCarryOver);
      std::memcpy(seam.data() + kCarryOver, block->head.data(), head);
      mayHoldHere = mayHold(seam.data(), kCarryOver + head);
    }
    if (!mayHoldHere) {
      const size_t edge = std::min(block->wanted, ReadAhead::kEdgeBytes);
      pass.PassOver(block->tail.data() + edge, block->wanted);
      continue;
    }
    if (!bytes) bytes = std::make_unique_for_overwrite<uint8_t[]>(blockSize);
    int64_t got;
    {
      std::lock_guard fileLock(ahead.FileLock());
      got = file.Seek(block->offset) ? file.Read(bytes.get(), block->wanted) : -1;
    }
    if (got != static_cast<int64_t>(block->wanted)) return std::nullopt;
    if (std::optional<CheckResult> stop = pass.SearchChunks(bytes.get(), block->wanted, &ahead.FileLock())) {
      return stop;
    }
  }
  return std::nullopt;
}

}  // namespace

CheckResult ScanWholeFile(ScanContext& ctx, bool cure) {
  // One index for the whole pass, even for a table nobody prepared.
  std::optional<SignatureMatcher> local;
  const SignatureMatcher* matcher = ctx.virusTable->Matcher();
  if (matcher == nullptr) matcher = &local.emplace(ctx.virusTable->records);
  const auto search = [matcher](ScanContext& c, int16_t length) { return SearchSignatures(c, length, *matcher); };
  matcher->PrepareFirstLook();  // here, where a failure to allocate it can be handled
  return ScanWholeFileWith(ctx, cure, search, kWholeFileChunksPerRead, [matcher](const uint8_t* bytes, size_t length) {
    const size_t at = matcher->FirstLookAt(bytes, length);
    return at == SignatureMatcher::kNone ? kNoOccurrence : at;
  });
}

CheckResult ScanWholeFileWith(ScanContext& ctx, bool cure, const WindowSearch& search, size_t chunksPerRead,
                              const FirstLook& firstLook) {
  ctx.wordDocStart = -1;
  ctx.wordDocInMini = 0;
  ctx.infectedMacroIndex = -1;

  FileIO& file = *ctx.file;
  const int64_t size = file.Size();
  if (size < 0 || !file.Seek(0)) return CheckResult::FileError;

  // A file held whole in memory already (the check's cache holds most damaged
  // documents) is looked at where it lies: copying it block by block costs as
  // much as the look. Where a signature may occur, the chunks are searched in
  // place from the one holding the first place seen: the chunks before it end
  // before any occurrence, so their search would find and alter nothing.
  if (firstLook && !cure) {
    const auto length = static_cast<size_t>(size);
    if (const uint8_t* bytes = file.Peek(0, length); bytes != nullptr) {
      const size_t seen = firstLook(bytes, length);
      if (seen == kNoOccurrence) return CheckResult::Clean;
      Pass pass(ctx, cure, search, size);
      const size_t skipped = std::min(seen, length) / kChunkSize * kChunkSize;
      if (skipped != 0) pass.PassOver(bytes + skipped, skipped);
      if (std::optional<CheckResult> stop = pass.SearchChunks(bytes + skipped, length - skipped, nullptr)) {
        return *stop;
      }
      return CheckResult::Clean;
    }
  }
  ReadAhead::Look mayHold;
  if (firstLook) {
    mayHold = [&firstLook](const uint8_t* bytes, size_t length) { return firstLook(bytes, length) != kNoOccurrence; };
  }

  Pass pass(ctx, cure, search, size);
  chunksPerRead = std::max<size_t>(chunksPerRead, 1);
  size_t blockSize =
      static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(chunksPerRead * kChunkSize)));

  // A filtered pass over more than one block reads and looks ahead; the
  // blocks are whole numbers of chunks, so the chunks fall where they would.
  if (mayHold && size > static_cast<int64_t>(blockSize)) {
    if (std::optional<CheckResult> stop = SearchReadAhead(pass, file, size, blockSize, mayHold)) return *stop;
  }

  // In order, one block read at a time. The carry-over of the chunk to come
  // sits in front of the block's bytes, so the filter sees every byte a window
  // of this block would.
  const auto blockWithCarry = std::make_unique_for_overwrite<uint8_t[]>(kCarryOver + blockSize);
  uint8_t* const block = blockWithCarry.get() + kCarryOver;  // only read bytes are used
  while (!pass.done()) {
    const size_t wanted =
        static_cast<size_t>(std::min<int64_t>(size - static_cast<int64_t>(pass.chunkStart()), blockSize));
    const int64_t got = file.Seek(pass.chunkStart()) ? file.Read(block, wanted) : -1;
    if (got < 0 && chunksPerRead > 1) {
      // Go on one chunk at a time: the chunks before a bad spot are still
      // searched, as a reader of single chunks would.
      chunksPerRead = 1;
      blockSize = std::min(blockSize, kChunkSize);
      continue;
    }
    if (got < 0) return CheckResult::FileError;
    const auto filled = static_cast<size_t>(got);
    // Before the first chunk the carry-over is zero filler, no file bytes.
    const size_t carried = pass.chunkStart() == 0 ? 0 : kCarryOver;
    std::memcpy(block - carried, pass.carryOver(), carried);
    if (mayHold && filled == wanted && !mayHold(block - carried, carried + filled)) {
      // No signature here: the chunks of this block would find nothing and
      // write nothing.
      pass.PassOver(block + filled, filled);
      continue;
    }
    if (std::optional<CheckResult> stop = pass.SearchChunks(block, filled, nullptr)) return *stop;
  }
  return CheckResult::Clean;
}

}  // namespace zurn
