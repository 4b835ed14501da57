#pragma once
// Office Open XML packages for tests: the vbaProject.bin part as Office
// writes it (a compound file whose root holds "VBA" and "PROJECT"), and a
// small macro-enabled Word package around it.

#include <cstdint>
#include <vector>

#include "tests/support/ovba_builder.h"
#include "tests/support/zip_builder.h"

namespace zurn::test {

std::vector<uint8_t> BuildVbaProjectPart(const std::vector<PublishedModule>& modules);

// [Content_Types].xml, _rels/.rels, word/document.xml, word/_rels/...,
// then `extra` members (word/vbaProject.bin, ...).
std::vector<ZipMember> WordPackageParts(std::vector<ZipMember> extra);

// A module's source text with `signature` inside (none when empty).
std::vector<uint8_t> ModuleSource(const std::vector<uint8_t>& signature);

}  // namespace zurn::test
