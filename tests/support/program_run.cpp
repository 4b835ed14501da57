/*
 * Runs a program in a forked child with its standard input taken from a file and its standard
 * output and error sent to files in a temporary folder, then reads those files back once the child
 * has been reaped. RunProgram feeds it /dev/null, RunProgramWithInput first writes the given input
 * to a file of its own, and Lines splits captured text for checks line by line.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "tests/support/test_paths.h"

namespace zurn::test {
namespace {

// The status stays -1 when fork or waitpid fails; 127 comes from the child when one of the three
// files cannot be opened or execv fails, and execv takes a path as given, with no PATH search.
ProgramRun RunProgramFrom(const std::string& program, const std::vector<std::string>& args,
                          const std::string& inPath) {
  TempDir capture;
  const std::string outPath = capture / "out";
  const std::string errPath = capture / "err";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ProgramRun run;
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int raw = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return RunProgramFrom(program, args, "/dev/null");
}

ProgramRun RunProgramWithInput(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input) {
  TempDir feed;
  const std::string inPath = feed / "in";
  std::ofstream(inPath, std::ios::binary) << input;
  return RunProgramFrom(program, args, inPath);
}

// A last line without '\n' still counts: "a\nb" gives two lines, and "" gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zurn::test
