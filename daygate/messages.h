#pragma once
// The texts the program prints, byte for byte, and its exit codes.

namespace zurn {

inline constexpr char kSyntaxMessage[] =
    "Invalid day specified !\r\nSyntax:\r\n    DAYGATE [/F=<FileName>] <day> <command>\r\n";
// Names the default file even when "/F=" chose another one.
inline constexpr char kOpenErrorMessage[] = "Error unable to open DAYGATE.DAT file";
inline constexpr char kStartErrorMessage[] = "Error loading COMMAND.COM";

inline constexpr int kExitDone = 0;
inline constexpr int kExitError = 5;

}  // namespace zurn
