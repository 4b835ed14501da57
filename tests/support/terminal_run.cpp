/*
 * Runs programs on a pseudo-terminal of 24 rows and the given width: the child starts a new
 * session, takes the slave side as its controlling terminal and as standard input, output and
 * error, then execs. RunOnTerminal types its input at once and reads until the program's side
 * closes; TerminalSession keeps the master side open so a test can read, wait for text and type in
 * steps, and is ended by Finish or by its destructor, which kills and reaps the child.
 */
#include "tests/support/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zurn::test {

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, int columns,
                          const std::string& typed) {
  TerminalRun run;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  int slave = -1;
  // On openpty or fork failure the result keeps status -1 and an empty screen.
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    close(slave);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its copy of the slave side, or reading the master would never see the end
  // once the program exits.
  close(slave);
  if (!typed.empty() && write(master, typed.data(), typed.size()) < 0) {
    // nothing typed: the program then reads end of input
  }
  // Drain the terminal while the program runs, so it never blocks on a full buffer.
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.screen.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the program closed its side of the terminal
    }
  }
  int raw = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  // The time covers the run from just before fork to the child's reaping.
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(master);
  if (waited < 0) return run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

}  // namespace zurn::test

namespace zurn::test {

TerminalSession::TerminalSession(const std::string& program, const std::vector<std::string>& args, int columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master_);
    close(slave);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
}

TerminalSession::~TerminalSession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool TerminalSession::ReadSome(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  const int ready = poll(&p, 1, timeoutMs);
  // A timeout or an interrupted poll counts as still running, so callers keep polling; a hung-up
  // terminal shows as ready and its read fails, which ends the output.
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) screen_.append(buffer, static_cast<size_t>(n));
  return n > 0 || (n < 0 && errno == EINTR);
}

bool TerminalSession::WaitFor(const std::string& text, size_t times, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const auto count = [&] {
    size_t n = 0;
    // Searching on from one past each hit counts overlapping hits, and earlier screen text counts
    // too: to wait for a prompt's second showing, pass times 2.
    for (size_t at = screen_.find(text); at != std::string::npos; at = screen_.find(text, at + 1)) ++n;
    return n;
  };
  while (count() < times) {
    if (std::chrono::steady_clock::now() > end || !ReadSome(50)) return false;
  }
  return true;
}

void TerminalSession::Type(const std::string& text) {
  if (write(master_, text.data(), text.size()) < 0) {
    // the program is gone: Finish says how it ended
  }
}

int TerminalSession::Finish() {
  // A program that still waits (for an answer, say) after a minute is stuck.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reads in 100 ms polls until the output ends or a minute passes.
  while (ReadSome(100) && std::chrono::steady_clock::now() < end) {
  }
  if (std::chrono::steady_clock::now() >= end) kill(pid_, SIGKILL);
  int raw = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  // Marks the child as reaped so the destructor neither kills nor waits again.
  pid_ = -1;
  if (waited < 0) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace zurn::test
