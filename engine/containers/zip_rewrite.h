#pragma once
// Writes a zip again with one member's bytes replaced: the cure of a
// package's vbaProject.bin. Every other member is copied as stored (its
// compressed bytes, CRC and name unchanged); only the archive's headers and
// offsets are written anew.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/container_budget.h"
#include "engine/io/file_io.h"

namespace zurn::containers {

// Reads the member `name` of the zip `package` in full, within the budget's
// limits. False (with `error`) when it is not there, encrypted, damaged or too large.
bool ReadZipMember(FileIO& package, const std::string& name, ContainerBudget& budget, std::vector<uint8_t>& bytes,
                   std::string& error);

// The bytes of `package` with member `name` holding `bytes`. False (with
// `error`) when the package cannot be read or written.
bool ReplaceZipMember(FileIO& package, const std::string& name, const std::vector<uint8_t>& bytes,
                      std::vector<uint8_t>& rewritten, std::string& error);

}  // namespace zurn::containers
