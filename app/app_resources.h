#pragma once
// Registers the banner and the icon, which live in a static library and would
// otherwise be dropped by the linker.

namespace zurn {
void InitialiseAppResources();
}
