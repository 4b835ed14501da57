#include "engine/containers/container_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/cfb/compound_layout.h"
#include "engine/cfb/compound_tables_guard.h"
#include "engine/check/document_check.h"
#include "engine/containers/compound_streams.h"
#include "engine/containers/container_reader.h"
#include "engine/io/memory_file.h"
#include "engine/search/signature_search.h"

namespace zurn::containers {
namespace {

constexpr const char* kUnfinishedProject = "too much VBA project data to search in full";

// A file's first bytes as the readers are shown them, kept where they are
// read (every file is typed and most are checked: no allocation for it).
class Head {
 public:
  explicit Head(FileIO& file) {
    const int64_t n = file.Seek(0) ? file.Read(bytes_.data(), bytes_.size()) : -1;
    size_ = n > 0 ? static_cast<size_t>(n) : 0;
  }
  std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

 private:
  std::array<uint8_t, kRecogniseBytes> bytes_;  // filled up to size_ by the read
  size_t size_ = 0;
};

// The walk below one top-level file: what it found, and the first reason it
// could not finish.
class ContainerWalk {
 public:
  ContainerWalk(const VirusTable& table, DocumentCheck check, uint8_t overwriteMacroText, ContainerBudget& budget)
      : table_(table), check_(check), overwrite_(overwriteMacroText), budget_(budget) {}

  // The containers `source` is (by its first bytes `head`); `prefix` is its
  // path below the top-level file, "" for the file itself. `checked` holds
  // the tables of `source` as its document check read them, if it did.
  void Containers(FileIO& source, std::span<const uint8_t> head, const std::string& prefix, CompoundFile& checked) {
    // The readers of what a compound file holds share one reading of its
    // tables, the document check's.
    std::optional<CompoundStreams> compound;
    // Where the readers' inner documents go. The visitor holds two pointers,
    // small enough to be kept in place: no allocation for each reader.
    struct InnerAt {
      const std::string& prefix;
      bool memberOfFile;
    } at{prefix, false};
    const InnerVisitor visit = [this, &at](InnerDocument&& inner) {
      Inner(std::move(inner), at.prefix, at.memberOfFile);
      return !infected && !budget_.exhausted();
    };
    for (const ContainerReader& reader : AllContainerReaders()) {
      if (infected || budget_.exhausted()) return;
      if (!reader.recognise(head)) continue;
      recognised = true;
      if (!budget_.Enter()) {
        Unfinished(budget_.reason());
        return;
      }
      at.memberOfFile = prefix.empty() && reader.kind == "zip";
      ReadOutcome outcome;
      if (reader.readCompound != nullptr) {
        if (!compound) {
          if (checked.tablesLoaded) {
            compound.emplace(source, checked);
          } else {
            compound.emplace(source);
          }
        }
        outcome = reader.readCompound(*compound, budget_, visit);
      } else {
        outcome = reader.read(source, budget_, visit);
      }
      budget_.Leave();
      switch (outcome.status) {
        case ReadStatus::Done:
        case ReadStatus::Stopped:
          break;
        case ReadStatus::OverLimit:
          Unfinished(outcome.reason.empty() ? budget_.reason() : outcome.reason);
          break;
        case ReadStatus::Damaged:
        case ReadStatus::Encrypted:
          Unfinished(Where(prefix) + (outcome.reason.empty() ? std::string("damaged container") : outcome.reason));
          break;
      }
      if (budget_.exhausted()) Unfinished(budget_.reason());
    }
  }

  bool recognised = false;
  bool sawMacros = false;
  bool infected = false;
  std::array<char, 22> virusName{};
  FoundIn foundIn = FoundIn::Nothing;
  std::string path;        // of the infected inner document
  bool removable = false;  // by rewriting a member of the file's own zip
  std::string unfinished;  // the first reason the walk could not finish

 private:
  static std::string Where(const std::string& prefix) {
    return prefix.empty() ? std::string() : prefix.substr(0, prefix.size() - 1) + ": ";
  }

  void Unfinished(const std::string& why) {
    if (unfinished.empty()) unfinished = why;
  }

  void Found(const ScanContext& c, FoundIn where, const std::string& at, bool canRemove) {
    infected = true;
    virusName = c.virusName;
    foundIn = where;
    path = at;
    removable = canRemove && !IsNonRemovableName(c.VirusName());
  }

  void Inner(InnerDocument&& inner, const std::string& prefix, bool memberOfFile) {
    const std::string at = prefix + inner.name;
    FileFlags flags;
    flags.overwriteMacroTextNow = overwrite_;
    if (inner.macroCode) {
      sawMacros = true;
      MemoryFile none;
      ScanContext c(none, table_, flags);
      if (SearchSignaturesIn(c, inner.bytes) == CheckResult::Infected) {
        Found(c, FoundIn::MacroInspection, at, false);
      }
      return;
    }
    MemoryFile document(std::move(inner.bytes));
    const std::vector<uint8_t>& bytes = document.bytes();
    const std::span<const uint8_t> head(bytes.data(), std::min(bytes.size(), kRecogniseBytes));
    ScanContext c(document, table_, flags);
    CompoundTablesGuard tables(c);
    if (StartsAsCompoundFile(head)) {
      c.result = CheckResult::NotChecked;
      c.keepTablesAfterCheck = true;
      check_(c);
      switch (c.result) {
        case CheckResult::Infected: {
          // A module the project search found is wiped in place; anything
          // else goes to the removers of its kind, when they may remove it.
          const bool projectModule =
              (c.foundIn == FoundIn::VbaStored || c.foundIn == FoundIn::VbaSource) && c.projectModule.Named();
          Found(c, c.foundIn, at, memberOfFile && (projectModule || flags.removalStatus != kNotRemovable));
          return;
        }
        case CheckResult::Clean:
          sawMacros = true;
          break;
        case CheckResult::NotChecked:
          Unfinished(at + ": " + kUnfinishedProject);
          break;
        case CheckResult::PasswordProtected:
          Unfinished(at + ": password-protected document");
          break;
        case CheckResult::FileError:
          Unfinished(at + ": can not be read");
          break;
        default:
          break;
      }
    }
    Containers(document, head, at + "/", c);
  }

  const VirusTable& table_;
  DocumentCheck check_;
  uint8_t overwrite_;
  ContainerBudget& budget_;
};

}  // namespace

void CheckWithContainers(ScanContext& ctx, DocumentCheck check, const ContainerLimits& limits) {
  ctx.inner.clear();
  ctx.notCheckedReason.clear();
  ctx.keepTablesAfterCheck = true;
  check(ctx);
  ctx.keepTablesAfterCheck = false;
  CompoundTablesGuard tables(ctx);  // whatever the readers did not take over
  if (ctx.result == CheckResult::Infected || ctx.result == CheckResult::FileError) return;
  const Head head(*ctx.file);
  ContainerBudget budget(limits);
  ContainerWalk walk(*ctx.virusTable, check, ctx.flags->overwriteMacroTextNow, budget);
  walk.Containers(*ctx.file, head.bytes(), "", ctx);
  ctx.file->Seek(0);
  if (!walk.recognised) return;
  if (walk.infected) {
    ctx.result = CheckResult::Infected;
    ctx.virusName = walk.virusName;
    ctx.foundIn = walk.foundIn;
    ctx.inner = walk.path;
    // What a cure pass before found stays (a second module after the first was removed).
    if (!walk.removable) ctx.flags->removalStatus = kNotRemovable;
    return;
  }
  if (!walk.unfinished.empty()) {
    ctx.result = CheckResult::NotChecked;
    ctx.notCheckedReason = walk.unfinished;
    return;
  }
  if (ctx.result == CheckResult::NotChecked) return;
  if (walk.sawMacros || ctx.result == CheckResult::Clean) {
    ctx.result = CheckResult::Clean;
  } else if (ctx.result == CheckResult::NotCompound) {
    ctx.result = CheckResult::NoMacros;
  }
}

bool IsDocumentOrContainer(FileIO& file) {
  const Head head(file);
  file.Seek(0);
  return WorthReading(head.bytes());
}

void CheckDocumentAndContainers(ScanContext& ctx) { CheckWithContainers(ctx, &CheckDocumentWithProjects); }

void CheckDocumentAndContainersClassic(ScanContext& ctx) { CheckWithContainers(ctx, &CheckDocument); }

}  // namespace zurn::containers
