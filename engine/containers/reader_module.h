#pragma once
// Readers that live in modules of their own (lib/zurn/zurn-NAME.so beside the
// programs' bin/), loaded the first time a file needs them: the mail reader
// (GMime, with GLib, GIO and GPGME below it), the archive reader (libarchive
// and its compression libraries), the zip reader with the package rewrite
// (libzip, with libcrypto below it) and the Office XML reader (libxml2, with
// ICU below it). Linked into the programs, their libraries cost every run
// about 6 ms of loading, more than half of zurn's start-up, and most files
// need none of them. A module is looked for only beside the running
// program's own file, never along a search path.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/containers/container_reader.h"
#include "engine/containers/member_reader.h"

namespace zurn::containers {

using ReadFunction = ReadOutcome (*)(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);

struct ModuleReader {
  const char* name;
  ReadFunction read;
};

// What the zip module offers besides its reader: the cure of a package's
// member (engine/containers/zip_rewrite.h).
struct ZipMemberTools {
  bool (*readMember)(FileIO& package, const std::string& name, ContainerBudget& budget, std::vector<uint8_t>& bytes,
                     std::string& error);
  bool (*replaceMember)(FileIO& package, const std::string& name, const std::vector<uint8_t>& bytes,
                        std::vector<uint8_t>& rewritten, std::string& error);
};

// What a module hands over: its readers by name, and the zip module its tools.
struct ModuleReaders {
  const ModuleReader* readers;
  size_t count;
  const ZipMemberTools* zip;  // null in other modules
};

// What the program lends a module: reading one member, which decides by the
// registry of every reader whether the member is worth reading, and that
// decision alone for a member's first bytes.
struct ReaderHost {
  MemberResult (*readMember)(std::string name, const MemberSource& source, ContainerBudget& budget,
                             const InnerVisitor& visit);
  bool (*worthReading)(std::span<const uint8_t> head);
};

// Changed whenever the structs above or the types they pass change: a module
// of another build refuses to load rather than misread them.
inline constexpr int kReaderModuleInterface = 2;
// The module's one entry: `const ModuleReaders* zurn_reader_module(int interface, const ReaderHost*)`.
inline constexpr const char* kReaderModuleEntry = "zurn_reader_module";

// Module `module`'s file for a program in `programDirectory`: ../lib/zurn/zurn-MODULE.so.
std::filesystem::path ReaderModulePath(const std::filesystem::path& programDirectory, std::string_view module);

// Loads the module file at `path` (absolute) and returns its readers, or
// nullptr with `error` saying why.
const ModuleReaders* LoadReaderModule(const std::filesystem::path& path, std::string& error);

// Reader `reader` of module `module`, loaded beside this program on first use
// (once: a module that can not be loaded is not tried again). Without it the
// file is not read: Damaged, with the reason.
ReadOutcome ReadThroughModule(std::string_view module, std::string_view reader, FileIO& source,
                              ContainerBudget& budget, const InnerVisitor& visit);

// The zip module's tools, loaded as above; nullptr with `error` saying why
// when the module can not be loaded.
const ZipMemberTools* ZipToolsOfModule(std::string& error);

}  // namespace zurn::containers
