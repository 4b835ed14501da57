#pragma once
// The checks the options dialog (and the terminal front end) apply to a mask
// and a report path. Each upper-cases its text in place, as the dialog stores
// the values in capitals.

#include <string>

#include "platform/dos_services.h"

namespace zurn {

// One DOS file-name pattern: a name of 1 to 8 characters, optionally a dot and
// an extension of at most 3, wildcards allowed, no blanks or separators.
bool IsValidMask(std::string& text);

// A Unix glob for the terminal front end ('*', '?', '[...]'), matched against
// a file's name alone: not empty, no '/' or blank, at most 255 bytes. Left as typed.
bool IsValidGlobMask(const std::string& text);

// A file name of at most 12 characters (no wildcards), optionally behind a
// directory that exists. A text ending in a backslash passes (empty name).
bool IsValidReportPath(const DosServices& dos, std::string& text);

// "X:\DIR", "\DIR", "DIR", "X:" ...: the drive exists and the directory can be
// entered. Leaves the current drive and every current directory as they were.
bool DirectoryExists(const DosServices& dos, std::string& text);

}  // namespace zurn
