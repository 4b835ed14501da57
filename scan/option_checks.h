#pragma once
// Checks of the options dialog's texts: the file name mask, the report path and
// whether a directory can be entered. Each takes its text in place and turns it
// to capitals, as the dialog stores it.

#include <string>

#include "platform/dos_services.h"

namespace zurn {

// One DOS file name pattern: a name of 1 to 8 characters, optionally a dot and
// an extension of at most 3, wildcards allowed; at most 12 characters.
bool IsValidMask(std::string& text);

// A file name (no wildcards, at most 12 characters; empty passes), optionally
// after a directory that DirectoryExists accepts.
bool IsValidReportPath(std::string& text, const DosServices& dos);

// True when the drive can be selected and the directory entered. Works on a
// copy of the drive state, so the current drive and every drive's current
// directory stay as they were.
bool DirectoryExists(std::string& text, const DosServices& dos);

}  // namespace zurn
