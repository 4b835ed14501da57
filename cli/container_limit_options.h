#pragma once
// The options that bound the reading of archives and mail: one set of limits
// per top-level file, each with the default the engine gives.

#include <CLI/CLI.hpp>

#include "engine/containers/container_budget.h"

namespace zurn {

// Adds the limit options to `app`; parsing writes them into `limits`.
void AddContainerLimitOptions(CLI::App& app, containers::ContainerLimits& limits);

}  // namespace zurn
