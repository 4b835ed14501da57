#include "engine/check/document_dispatch.h"

#include <array>
#include <span>

#include "engine/excel/book_stream_check.h"
#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/compound_tables_guard.h"
#include "engine/cfb/directory_walk.h"
#include "engine/excel/excel5_macro_check.h"
#include "engine/word/fib_layout.h"
#include "engine/cfb/stream_io.h"
#include "engine/search/whole_file_scan.h"

namespace zurn {
namespace {

constexpr size_t kNameBytes = 64;
constexpr uint16_t kFibHeadRead = 36;
constexpr int32_t kMinCommandTable = 27;
constexpr int32_t kMaxCommandTable = 60000;

enum class Walk { Continue, End };

class DirectoryWalk {
 public:
  DirectoryWalk(ScanContext& ctx, const MacroInspectors& inspectors)
      : ctx_(ctx), inspectors_(inspectors) {}

  // The outcome is ctx.result. The directory is walked once, sector by sector
  // along its chain, so each entry is read once and judged once.
  void Run() {
    bool rootRead = false;
    ctx_.result = CheckResult::NotChecked;
    const bool stopped = WalkDirectory(
        ctx_, [&](std::span<const uint8_t> entry, const DirEntryPlace&) {
          if (!rootRead) {
            rootRead = true;
            ctx_.miniStreamStart = DirEntryStart(entry);
            return WalkStep::Continue;
          }
          return Judge(entry) == Walk::End ? WalkStep::Stop : WalkStep::Continue;
        });
    if (!rootRead) {
      ctx_.result = CheckResult::Damaged;
      return;
    }
    // The directory has ended. Without a "WordDocument" the file has no Word
    // macros; an Excel project that could not be followed stays Damaged, so
    // the whole-file pass still searches it.
    if (!stopped && ctx_.wordDocStart == -1 && ctx_.result != CheckResult::Damaged) {
      ctx_.result = CheckResult::NoMacros;
    }
  }

 private:
  Walk Judge(std::span<const uint8_t> entry) {
    const std::span<const uint8_t> name(entry.data(), kNameBytes);
    const int32_t start = LoadI32(entry.data() + kDirEntryStart);
    const uint32_t size = LoadU32(entry.data() + kDirEntryStreamSize);
    FileFlags& flags = *ctx_.flags;

    if (EntryNameIs(name, "Book", NameCase::Exact)) {
      bookSeen_ = true;
      ctx_.hasVbaOrWorkbook = 1;
      ctx_.result = InspectBookStream(ctx_, start, size);
      if (ctx_.result != CheckResult::Infected) return Walk::Continue;
      // A virus in the defined names is reported, never removed.
      flags.removalStatus = kNotRemovable;
      return Walk::End;
    }
    if (EntryNameIs(name, "_VBA_PROJECT_CUR", NameCase::Exact)) {
      ctx_.hasVbaOrWorkbook = 1;
      flags.vbaCurFlag = 1;
      ctx_.result = inspectors_.vbaProject(ctx_);
      return ctx_.result == CheckResult::Infected ? Walk::End : Walk::Continue;
    }
    if (EntryNameIs(name, "_VBA_PROJECT", NameCase::Exact) && bookSeen_) {
      ctx_.hasVbaOrWorkbook = 1;
      const uint8_t remembered = flags.vbaCurFlag;
      flags.vbaCurFlag = 0;  // an infection here is removed as an Excel 5.0/95 module
      ctx_.result = TakeModuleFinding(ctx_, InspectExcel5Project(ctx_));
      if (ctx_.result == CheckResult::Infected) return Walk::End;
      flags.vbaCurFlag = remembered;
      return Walk::Continue;
    }
    if (EntryNameIs(name, "WordDocument", NameCase::Exact)) return JudgeWordDocument(start, size);
    return Walk::Continue;
  }

  Walk Damaged() {
    ctx_.result = CheckResult::Damaged;
    return Walk::End;
  }

  Walk JudgeWordDocument(int32_t start, uint32_t size) {
    // Each "WordDocument" met, also one of an embedded object, is judged by its own size.
    ctx_.wordDocStart = start;
    ctx_.wordDocInMini = ctx_.miniCutoff > size ? 1 : 0;
    ctx_.curStart = ctx_.wordDocStart;
    ctx_.curInMini = ctx_.wordDocInMini;

    std::array<uint8_t, kFibHeadRead> fib{};
    if (ReadStream(ctx_, 0, fib.data(), kFibHeadRead) != kFibHeadRead) return Damaged();
    const uint16_t ident = LoadU16(fib.data());
    ctx_.isWord97 = 0;
    if (!IsAcceptedFibIdent(ident)) return Damaged();
    if (ident == kWord97Ident) ctx_.isWord97 = 1;
    const uint8_t encrypted = fib[kFibFlags + 1] & 1;
    ctx_.flags->vbaCurFlag = encrypted;

    if (ctx_.isWord97 != 0 && encrypted != 0) {
      ctx_.result = inspectors_.vbaProject(ctx_);
      return Walk::End;
    }
    if (ctx_.isWord97 == 0 && encrypted != 0) {
      ctx_.result = CheckResult::PasswordProtected;
      return Walk::End;
    }
    std::array<uint8_t, 8> cmds{};
    const uint32_t at = ctx_.isWord97 != 0 ? kFib97FcCmds : kFib6FcCmds;
    if (ReadStream(ctx_, at, cmds.data(), 8) != 8) return Damaged();
    ctx_.fcCmds = LoadU32(cmds.data());
    ctx_.lcbCmds = LoadI32(cmds.data() + 4);

    if (ctx_.lcbCmds < kMinCommandTable) {
      ctx_.result = CheckResult::NoMacros;
      return Walk::Continue;
    }
    if (ctx_.lcbCmds > kMaxCommandTable) return Damaged();
    ctx_.result = ctx_.isWord97 != 0 ? inspectors_.word97(ctx_) : inspectors_.word6(ctx_);
    return ctx_.result == CheckResult::Infected || ctx_.result == CheckResult::Damaged
               ? Walk::End
               : Walk::Continue;
  }

  ScanContext& ctx_;
  const MacroInspectors& inspectors_;
  bool bookSeen_ = false;
};

}  // namespace

CheckResult TakeModuleFinding(ScanContext& ctx, const ModuleFinding& inspection) {
  if (inspection.module.Named()) ctx.projectModule = inspection.module;
  return inspection.result;
}

void CheckDocumentWith(ScanContext& ctx, const MacroInspectors& inspectors,
                       const AfterWalkSearch& afterWalk) {
  // Every pass over a file starts again from its header.
  const CheckResult header =
      ctx.file->Seek(0) ? ReadCompoundHeader(ctx) : CheckResult::FileError;
  if (header == CheckResult::FileError || header == CheckResult::NotCompound) {
    ctx.result = header;
    return;
  }

  ctx.hasVbaOrWorkbook = 0;
  ctx.wordDocStart = -1;
  ctx.wordDocInMini = 0;
  ctx.isWord97 = 0;
  ctx.projectModule = {};

  bool unfinished = false;  // the search after the walk could not finish
  if (header == CheckResult::Damaged) {
    ctx.result = CheckResult::Damaged;
  } else {
    CompoundTablesGuard tables(ctx, ctx.keepTablesAfterCheck);
    switch (LoadCompoundTables(ctx)) {
      case 0:
        DirectoryWalk(ctx, inspectors).Run();
        if (ctx.result == CheckResult::Infected) {
          ctx.foundIn = FoundIn::MacroInspection;
        } else if (afterWalk && (ctx.result == CheckResult::NoMacros || ctx.result == CheckResult::Clean ||
                                 ctx.result == CheckResult::Damaged)) {
          const CheckResult after = afterWalk(ctx);
          if (after == CheckResult::Infected) {
            ctx.result = CheckResult::Infected;
          } else if (after == CheckResult::Clean && ctx.result == CheckResult::NoMacros) {
            // Macros were found and searched (a workbook's project has no
            // "WordDocument" beside it): the file is clean, not macro-free.
            ctx.result = CheckResult::Clean;
          } else if (after == CheckResult::NotChecked) {
            // What the search left unread may still hold a virus: the raw
            // bytes are searched, and nothing found there is not a clean file.
            unfinished = true;
            ctx.result = CheckResult::Damaged;
          }
        }
        break;
      case -1:
        ctx.result = CheckResult::FileError;
        break;
      default:
        ctx.result = CheckResult::Damaged;
        break;
    }
  }

  if (ctx.result == CheckResult::Damaged) {
    ctx.result = ScanWholeFile(ctx, false);
    if (ctx.result == CheckResult::Infected) ctx.foundIn = FoundIn::WholeFile;
    if (unfinished && ctx.result != CheckResult::Infected && ctx.result != CheckResult::FileError) {
      ctx.result = CheckResult::NotChecked;
    }
  }
}

}  // namespace zurn
