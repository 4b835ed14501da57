#pragma once
// A container is a tree of byte sources. A reader knows one kind: it tells
// whether a file's first bytes are of its kind, and lists the documents
// inside, handing each over as bytes with its path inside the container. It
// checks nothing itself; the caller checks each inner document (recursing
// into the containers found there) under one ContainerBudget.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/containers/container_budget.h"
#include "engine/io/file_io.h"

namespace zurn::containers {

class CompoundStreams;

struct InnerDocument {
  std::string name;            // path inside this container ("word/vbaProject.bin", "3/invoice.doc")
  std::vector<uint8_t> bytes;  // the document itself, decoded and inflated
  // The bytes are macro code itself (an Excel 4.0 macro sheet's records or
  // part, ...): searched as they are, not opened as a document.
  bool macroCode = false;
};

enum class ReadStatus : uint8_t {
  Done,       // every inner document was handed over (there may have been none)
  Stopped,    // the visitor asked to stop
  Damaged,    // the container is broken; what was handed over before still stands
  Encrypted,  // an encrypted container or member: cannot be checked
  OverLimit,  // the budget ran out (budget.reason() says which limit)
};

struct ReadOutcome {
  ReadStatus status = ReadStatus::Done;
  std::string reason;  // for Damaged, Encrypted and OverLimit: said to the user
};

// Takes one inner document; returns false to stop the reader.
using InnerVisitor = std::function<bool(InnerDocument&&)>;

// How many first bytes of a file are shown to Recognise.
inline constexpr size_t kRecogniseBytes = 4096;

struct ContainerReader {
  std::string_view kind;                              // "zip", "activemime", "rtf", ...
  bool (*recognise)(std::span<const uint8_t> head);   // up to kRecogniseBytes first bytes
  ReadOutcome (*read)(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);
  // Readers of what compound files hold also read one already opened, so
  // that every such reader of a file shares one reading of its tables.
  ReadOutcome (*readCompound)(CompoundStreams& file, ContainerBudget& budget, const InnerVisitor& visit) = nullptr;
};

// Whether a member whose first bytes are `head` is worth reading in full: a
// compound file or any kind a reader recognises. Readers of archives ask it
// before they inflate a member, so pictures and text parts cost nothing.
bool WorthReading(std::span<const uint8_t> head);

// Every reader the engine knows, in the order they are tried. Several may
// recognise the same file (a compound file holds Packager objects, Excel 4.0
// sheets, PowerPoint storages and mail attachments alike): every reader that
// recognises a file is to be run on it.
std::span<const ContainerReader> AllContainerReaders();

}  // namespace zurn::containers
