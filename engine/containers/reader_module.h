#pragma once
// Readers that live in modules of their own (lib/zurn/zurn-NAME.so beside the
// programs' bin/), loaded the first time a file needs them: the mail reader
// (GMime, with GLib, GIO and GPGME below it) and the archive reader
// (libarchive and its compression libraries). Linked into the programs, their
// libraries cost every run about 4 ms of loading, some 40% of zurn's
// start-up, and most files are neither mail nor archives. A module is looked for only
// beside the running program's own file, never along a search path.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/containers/container_reader.h"
#include "engine/containers/member_reader.h"

namespace zurn::containers {

using ReadFunction = ReadOutcome (*)(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);

struct ModuleReader {
  const char* name;
  ReadFunction read;
};

// What a module hands over: its readers by name.
struct ModuleReaders {
  const ModuleReader* readers;
  size_t count;
};

// What the program lends a module: reading one member, which decides by the
// registry of every reader whether the member is worth reading.
struct ReaderHost {
  MemberResult (*readMember)(std::string name, const MemberSource& source, ContainerBudget& budget,
                             const InnerVisitor& visit);
};

// Changed whenever the structs above or the types they pass change: a module
// of another build refuses to load rather than misread them.
inline constexpr int kReaderModuleInterface = 1;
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

}  // namespace zurn::containers
