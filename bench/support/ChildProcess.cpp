/*
 * Runs a command as a separate process and measures its time and peak memory. RunChild builds
 * null-ended argument and environment arrays, spawns the program, drains its output if kept, then
 * reaps it with wait4, whose rusage gives the CPU and memory figures. Median lets a caller reduce
 * repeated measurements to one.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

extern char** environ;

namespace velmora::bench {
namespace {

// The pointers refer into texts, so texts must outlive the result and stay unmodified while it is
// used.
std::vector<char*> NullEnded(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads until end of file, retrying after EINTR; another error ends the loop and returns what was
// read so far.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  return text;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

ChildCost RunChild(const std::vector<std::string>& argv, const ChildSetup& setup) {
  std::vector<std::string> arguments(argv);
  std::vector<std::string> environment(setup.environment);
  // Inherited entries go last because getenv in the child returns the first match, so the setup's
  // value wins.
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> argp = NullEnded(arguments);
  std::vector<char*> envp = NullEnded(environment);

  int pipeEnds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (setup.keepOutput && pipe2(pipeEnds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (!setup.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, setup.directory.c_str());

  ChildCost cost;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this copy of the write end stays open, ReadAll would never see end of file.
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  // Drained before wait4: a child blocked on a full pipe would never exit.
  if (spawned == 0 && pipeEnds[0] >= 0) cost.output = ReadAll(pipeEnds[0]);
  if (pipeEnds[0] >= 0) close(pipeEnds[0]);
  if (spawned != 0) return cost;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  cost.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  cost.peakKb = usage.ru_maxrss;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return cost;
}

std::string ThisProgram() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Sorts its own copy; {4, 1, 3, 2} gives index 2, so 3, and an empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace velmora::bench
