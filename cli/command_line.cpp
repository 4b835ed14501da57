/*
 * Turns the program's arguments into a CommandLine. ParseCommandLine sets the defaults that depend
 * on the machine, binds every option directly to a field of the CommandLine through CLI11, parses,
 * and derives scanMode from the --mode text. It then hands the result to CheckCombinations for the
 * rules the parser cannot express. Help, version, parse errors and rejected combinations all end
 * the run with nullopt and an exit status.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/container_limit_options.h"
#include "platform/available_cores.h"
#include "scan/option_checks.h"

namespace zurn {
namespace {

// Printed by CLI11 below the option list for --help; it explains walk, output and exit-status
// rules that the short per-option texts cannot hold.
constexpr const char* kHelpFooter = R"(
Targets: a directory is scanned with its subdirectories; a file named on the
command line or in a --files-from list is checked whatever its name.

Walk: every subdirectory is entered, hidden ones too (--skip-hidden passes
over those whose names begin with a dot). A symbolic link named as a target is
followed; one met in the walk is said and not followed unless
--follow-symlinks is given. --exclude and --exclude-dir take a shell pattern
('*', '?', '[...]'): without a '/' it is matched on an entry's name, with one
on its path below the target (sub/*.doc); both may be given many times. The
--backup folder is never walked.

Which files: by default every regular file of a folder is looked at, and
those whose first bytes show a document or a container (OLE2, zip and Office
Open XML packages, and the other kinds the engine reads) are checked,
whatever their names; the summary counts both. Inside containers every
document is checked on its own, nested ones too; a virus there is named with
its place (the fifth column, 'in word/vbaProject.bin'). A package's
vbaProject.bin is cured by rewriting the package; a virus in any other
container is non_removable and nothing is written.

--mask restricts a folder scan by name instead, without regard to case. A
DOS-style mask ('*' any run of characters, '?' one character or none at the
end of the name or the extension, at most 8 characters before the last dot
and 3 after it) keeps its DOS meaning; any other mask is a Unix glob
('*.docm', '*.[dx]l?m'). Quote it, so that the shell does not expand it.

Output: one line per listed file (infected files; every file with
--full-report), four columns separated by a tab: path, result (infected,
clean, no_macros, not_compound, password_protected (not checked), file_error,
same_file (another name of a file listed before)), virus name and action
(removed, not_removed, non_removable, write_protected); '-' where there is
none; a fifth, 'in PLACE', when the virus lies inside a container. In a path, a backslash is doubled and a control character is
written as \xHH. A summary over all targets follows. Errors go to standard
error. With --json: JSON lines as described in the JSON lines document.

Exit status: 0 no virus found, 1 a virus found, 2 an error or a file that
could not be checked (and no virus found) or standard output that failed,
130 the scan was interrupted.)";

// Checks what the parser alone cannot. False, said on standard error, when
// the run must not start.
bool CheckCombinations(CommandLine& c, const CLI::App& app) {
  // An empty value (an unset variable in "$DB") names nothing: never the default.
  for (const char* name : {"--mask", "--files-from", "--report", "--log", "--database", "--backup", "--exclude",
                           "--exclude-dir"}) {
    // Each name here must match one registered in ParseCommandLine; an option that was not given
    // is skipped, so its default value is never checked.
    const CLI::Option* option = app.get_option(name);
    if (option->count() == 0) continue;
    // Reading the values as a vector covers single and repeated options alike: --exclude given
    // three times yields three values, and each one must be non-empty.
    for (const std::string& value : option->as<std::vector<std::string>>()) {
      if (value.empty()) {
        std::cerr << "zurn: " << name << ": the value is empty\n";
        return false;
      }
    }
  }
  // -0 only changes how list entries end, so it needs a list to read (--files-from) or to write
  // (--list-targets).
  if (c.nulSeparated && c.filesFrom.empty() && !c.listTargets) {
    std::cerr << "zurn: -0 (--null) needs --files-from or --list-targets\n";
    return false;
  }
  // Batch ends are answered by a JSON batch_end record and are marked by empty entries of a list,
  // so both --json and --files-from are required.
  if (c.batchMarks && (!c.json || c.filesFrom.empty())) {
    std::cerr << "zurn: --batch-marks needs --json and --files-from\n";
    return false;
  }
  if (c.paths.empty() && c.filesFrom.empty()) {
    std::cerr << "zurn: PATH or --files-from is required\nRun with --help for more information.\n";
    return false;
  }
  // Ask mode reads its answers from standard input, so it needs a terminal there. It is refused
  // when the list itself comes from standard input ('-'), even at a terminal, since answers and
  // list entries would share one stream.
  if (c.scanMode == kAskBeforeRemoving && (isatty(STDIN_FILENO) != 1 || c.filesFrom == "-")) {
    std::cerr << "zurn: --mode ask needs a terminal on standard input to ask\n";
    return false;
  }
  // A mask the desktop program would take keeps its DOS meaning; any other
  // becomes a Unix glob (four-letter extensions, character classes).
  if (!c.mask.empty()) {
    // The DOS check works on a copy, and the copy is stored back only when it is accepted; a mask
    // that fails the check reaches the glob check exactly as given.
    std::string dosMask = c.mask;
    if (IsValidMask(dosMask)) {
      c.mask = dosMask;
    } else if (IsValidGlobMask(c.mask)) {
      c.maskIsGlob = true;
    } else {
      std::cerr << "zurn: The filename mask is invalid.\n You can write only one filename mask.\n";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, int& exitStatus) {
  CommandLine c;
  // Set before parsing so that --jobs overrides it; the Range check below then keeps any given
  // value between 1 and 1024.
  c.jobs = AvailableCores();
  CLI::App app{"zurn " ZURN_VERSION ": finds and removes macro viruses in Word and Excel documents", "zurn"};
  app.set_version_flag("--version", "zurn " ZURN_VERSION);
  app.footer(kHelpFooter);
  // IsMember limits the text to the three words, so the mapping to scanMode after parsing only has
  // to test for two of them.
  app.add_option("--mode", c.mode, "scan: only report; ask: ask before removing; remove: remove always")
      ->check(CLI::IsMember({"scan", "ask", "remove"}));
  app.add_option("--mask", c.mask, "check only the files of this name mask in folders, quoted: --mask '*.docm'");
  app.add_flag("--by-content", c.byContent,
               "without --mask, a file of the --files-from list is checked only when its first bytes show a "
               "document or container, as in a folder scan; the others are only looked at. With --list-targets: "
               "list every file without opening it, for a --files-from --by-content run to type");
  app.add_option("--files-from", c.filesFrom,
                 "check exactly the files listed in FILE, one per line ('-': standard input)")
      ->type_name("FILE");
  app.add_flag("-0,--null", c.nulSeparated, "entries of the --files-from list end with a NUL byte, not a newline");
  app.add_option("--report", c.reportFile, "write the report file (the desktop program's form) to FILE")
      ->type_name("FILE");
  app.add_option("--log", c.logFile, "append the output lines and the summary to FILE (UTF-8), behind a header per run")->type_name("FILE");
  app.add_flag("--full-report", c.fullReport, "list and report every file, not only viruses");
  app.add_flag("--json", c.json, "JSON lines on standard output instead of text");
  app.add_flag("-q,--quiet", c.quiet, "print only infected files and errors: no summary, no progress");
  app.add_option("--jobs", c.jobs,
                 "files checked at once (default: the number of cores; --mode ask checks one by one)")
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--database", c.database,
                 "virus database (default: PXDRV1.OXD next to the program, else in "
                 "the data folder of the installation)")
      ->type_name("FILE");
  app.add_option("--backup", c.backup,
                 "before a document is first written, copy it to this folder (keeping its path below the "
                 "scanned folder; existing copies are never overwritten)")
      ->type_name("DIR");
  app.add_flag("--no-vba-search", c.noVbaSearch,
               "do not search VBA projects by their published layout (only the classic checks)");
  app.add_flag("--skip-hidden", c.skipHidden, "do not enter folders whose names begin with a dot");
  // One pattern per option given, so that a target may follow it.
  app.add_option("--exclude", c.excludes, "do not check files matching GLOB (repeatable)")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  app.add_option("--exclude-dir", c.excludeDirs, "do not enter folders matching GLOB (repeatable)")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  app.add_flag("--follow-symlinks", c.followSymlinks,
               "follow symbolic links met in the walk (loops are said; a cure never leaves the scanned folders)");
  app.add_flag("--bell", c.bell, "ring the terminal's bell when a virus is found");
  app.add_flag("--list-targets", c.listTargets,
               "check nothing: list the files a run would check, one per line (NUL-ended with -0), and "
               "say what it would not check");
  app.add_flag("--batch-marks", c.batchMarks,
               "with --json and --files-from: an empty entry in the list ends a batch, answered by a "
               "batch_end record once every file before it is done");
  // The container limit options go into the same parser and write into c.containerLimits, so they
  // show up in --help and fail parsing like any other option.
  AddContainerLimitOptions(app, c.containerLimits);
  app.add_option("PATH", c.paths, "directories to scan and files to check");
  // Recorded before parsing, in the form they were given, so that the log shows the command
  // exactly as typed.
  c.arguments.assign(argv, argv + argc);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    // CLI11 reports --help and --version by throwing Success; app.exit prints the text and returns
    // a code, which is mapped to clean or error.
    exitStatus = app.exit(e) == 0 ? kExitClean : kExitError;
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    std::cerr << "zurn: " << e.what() << "\nRun with --help for more information.\n";
    exitStatus = kExitError;
    return std::nullopt;
  }
  // --list-targets forces scan-only whatever --mode says, so a listing never removes anything; any
  // mode other than remove or ask also means scan-only.
  c.scanMode = c.listTargets       ? kScanOnly
               : c.mode == "remove" ? kRemoveAlways
               : c.mode == "ask"    ? kAskBeforeRemoving
                                    : kScanOnly;
  // Runs after scanMode is set, since the ask check reads it; it may also rewrite c.mask and set
  // maskIsGlob, so callers must use the returned copy.
  if (!CheckCombinations(c, app)) {
    exitStatus = kExitError;
    return std::nullopt;
  }
  return c;
}

}  // namespace zurn
