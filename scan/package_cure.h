#pragma once
// The cure of a virus in a compound document that is a member of the file's
// own zip (an Office Open XML package's vbaProject.bin, an embedded object):
// the member is checked again on its own, cured in memory with the removers
// that exist (a module the VBA project search found is zeroed), and the
// package written again with every other member as it was.

#include <string>

#include "engine/io/memory_file.h"
#include "engine/base/result_codes.h"
#include "engine/signatures/virus_table.h"
#include "scan/document_engine.h"

namespace zurn {

// `package`: the whole file in memory; on a removal it holds the package
// written again. `member`: the path the check named (ctx.inner). The result
// is the remover's; RemovalFailed when the member cannot be read, is no
// longer infected, or the package cannot be written.
RemovalResult CurePackageMember(const DocumentEngine& engine, const VirusTable& table, uint8_t overwriteMacroText,
                                MemoryFile& package, const std::string& member);

}  // namespace zurn
