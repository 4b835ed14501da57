/*
 * Writes a run log through one TextOutputFile: Open opens it, WriteRunHeader composes three header
 * lines and hands them to WriteLine, and Flush pushes buffered text out. Once the file reports a
 * write error, WriteLine and Flush do nothing more.
 */
#include "cli/run_log.h"

#include <cerrno>
#include <cstring>

#include "cli/text_lines.h"

namespace zurn {

namespace {

// An argument as a shell would take it back: quoted unless it is plain.
std::string ShellWord(const std::string& argument) {
  // An empty argument counts as not plain, so it comes out as '' and stays a visible word.
  const bool plain = !argument.empty() && argument.find_first_not_of(
                                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "_-+=.,:/@%") == std::string::npos;
  if (plain) return argument;
  std::string quoted = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens, so it's becomes
  // 'it'\''s'.
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool RunLog::Open(const std::string& path, std::string& error) {
  // errno is read right after the failed open, before another call can change it.
  if (!file_.Open(path, "ae")) error = std::strerror(errno);
  return file_.IsOpen();
}

void RunLog::WriteRunHeader(const std::tm& when, const std::string& version,
                            const std::vector<std::string>& arguments, const std::string& databasePath,
                            size_t databaseRecords) {
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &when);
  std::string command;
  for (const std::string& argument : arguments) command += (command.empty() ? "" : " ") + ShellWord(argument);
  WriteLine(std::string("==== zurn ") + version + " run started " + date);
  // TextPath also doubles the backslash that ShellWord puts before a quote, so the command must be
  // unescaped before a shell can take it back.
  WriteLine("Command line : " + TextPath(command, /*escapeNonUtf8=*/true));
  WriteLine("Database     : " + TextPath(databasePath, /*escapeNonUtf8=*/true) + " (" +
            std::to_string(databaseRecords) + " records)");
}

void RunLog::WriteLine(const std::string& line) {
  // Checking the error first means nothing reaches the file after the first failure, not even the
  // newline of a half-written line.
  if (!file_.IsOpen() || file_.WriteError() != 0) return;
  file_.Write(line);
  file_.Write("\n");
}

void RunLog::Flush() {
  if (file_.WriteError() == 0) file_.Flush();
}

}  // namespace zurn
