#pragma once
// Runs a built program as a user would, without a shell: standard input from
// /dev/null (so never a terminal), standard output and error captured.

#include <string>
#include <vector>

namespace zurn::test {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);
// The same with `input` as the program's standard input.
ProgramRun RunProgramWithInput(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input);

// Lines of `text` without their '\n'.
std::vector<std::string> Lines(const std::string& text);

}  // namespace zurn::test
