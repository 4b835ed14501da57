#pragma once
// Zip files, Office Open XML packages among them: every member that may be a
// document is handed over (read first through its head, so pictures and XML
// parts are never inflated in full), and the Excel 4.0 macro sheets of a
// package as macro code.

#include <span>
#include <string_view>

#include "engine/containers/container_reader.h"

namespace zurn::containers {

bool RecogniseZip(std::span<const uint8_t> head);
ReadOutcome ReadZip(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);

// A package part that holds Excel 4.0 macro formulas ("xl/macrosheets/...").
bool IsMacroSheetPart(std::string_view name);

}  // namespace zurn::containers
