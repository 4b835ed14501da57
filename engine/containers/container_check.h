#pragma once
// The check of a file as a container: after the document check, the file's
// first bytes choose the readers that know it; every inner document is
// checked as a document of its own (in memory), recursing into the
// containers inside, all under one budget for the file. Macro code handed
// over as such is searched for signatures as it is.

#include "engine/containers/container_budget.h"
#include "engine/search/scan_context.h"

namespace zurn::containers {

// The document check of one file (or of one inner document in memory).
using DocumentCheck = void (*)(ScanContext&);

// Runs `check` on ctx, then the containers of the file unless the check found
// a virus or could not read the file. The outcome is ctx.result:
// - Infected: the first virus found; ctx.inner says where below the file and
//   ctx.foundIn which search. A virus inside a container is not removable
//   (flags.removalStatus) unless it lies in a compound document that is a
//   member of the file's own zip (a package's vbaProject.bin, ...).
// - NotChecked, with ctx.notCheckedReason, when a reader met damage or
//   encryption, a limit of the budget was hit, or an inner document could not
//   be searched in full: never Clean, whatever was searched before.
// - Clean when some macros were searched (in the file or inside it), else
//   the document check's result (NoMacros for a container without macros).
void CheckWithContainers(ScanContext& ctx, DocumentCheck check, const ContainerLimits& limits = {});

// Whether the file's first bytes show a compound file or a container a
// reader knows: what a folder scan that types files by content checks.
bool IsDocumentOrContainer(FileIO& file);

// CheckWithContainers with the engine's document check, with and without the
// search of VBA projects by their published layout.
void CheckDocumentAndContainers(ScanContext& ctx);
void CheckDocumentAndContainersClassic(ScanContext& ctx);

}  // namespace zurn::containers
