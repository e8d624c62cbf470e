/*
 * Runs the server program as a child process and learns its port through a pipe on the child's
 * stdout. Start spawns the child and ReadPort waits for the first line; a child that ends, early
 * or on request, is collected by Reap. A positive pid_ means a child is still to be reaped, and
 * Reap resets pid_ and port_ together, so Start can be called again afterwards.
 */
#include "CatalogueServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace velmora::catalogue {
namespace {

// ReadPort's error text spells out the 10 s, so the two change together.
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(10);

// Folds waitpid's status into one number as shells do: a child ended by SIGTERM (15) gives 143,
// one ended by SIGKILL (9) gives 137.
int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Spawns executable with args and its stdout on outFd; -1 and error on failure.
pid_t Spawn(const std::string& executable, const std::vector<std::string>& args, int outFd,
            std::string& error) {
  std::vector<std::string> argvText = {executable};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argvText's strings, so argvText must be complete before this loop and
  // outlive the spawn call.
  for (auto& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so rc and not errno goes to strerror.
  const int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start " + executable + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

}  // namespace

CatalogueServerProcess::CatalogueServerProcess(ServerOptions options, std::string executable)
    : options_(std::move(options)), executable_(std::move(executable)) {}

CatalogueServerProcess::~CatalogueServerProcess() {
  Stop();
}

std::string CatalogueServerProcess::DefaultExecutable() {
  return VELMORA_CATALOGUE_SERVER_EXE;
}

bool CatalogueServerProcess::Start(std::string& error) {
  if (pid_ > 0) {
    error = "the catalogue server process is already running";
    return false;
  }
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its stdout
  // does not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  ServerOptions options = options_;
  options.stopWithParent = true;
  pid_ = Spawn(executable_, FormatServerArgs(options), fds[1], error);
  // Must come before ReadPort: while the parent holds a write end, read would never report the end
  // of the output of a child that exits early.
  close(fds[1]);
  const bool ok = pid_ > 0 && ReadPort(fds[0], error);
  close(fds[0]);
  // When ReadPort has already reaped the child, pid_ is -1 and there is nothing left to kill.
  if (!ok && pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  return ok;
}

// The first line of the program's output is its port.
bool CatalogueServerProcess::ReadPort(int fd, std::string& error) {
  // One deadline covers the whole line, so output arriving in small pieces does not extend the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) == 0) {
      error = executable_ + " reported no port within 10 s";
      return false;
    }
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = Reap(false);
      error =
          executable_ + " ended (exit code " + std::to_string(code) + ") before reporting its port";
      return false;
    }
    line.append(buffer, static_cast<size_t>(n));
  }
  line.resize(line.find('\n'));
  try {
    size_t used = 0;
    port_ = std::stoi(line, &used);
    // used must reach the end of the line, so "8080x" is refused although stoi reads 8080 from it.
    if (used == line.size() && port_ > 0 && port_ < 65536) return true;
  } catch (const std::exception&) {
  }
  error = executable_ + " printed \"" + line + "\" instead of a port";
  port_ = 0;
  return false;
}

int CatalogueServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  return Reap(true);
}

// Waits for the child; with force, kills it when it has not ended in time.
int CatalogueServerProcess::Reap(bool force) {
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      if (!force) break;
      kill(pid_, SIGKILL);
      done = waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Reached only without force; pid_ stays set so that Start can still kill the child.
  if (done == 0) return -1;  // still running
  const bool reaped = done == pid_;
  // Cleared even when waitpid failed, so no later signal goes to a process id that may belong to
  // another process.
  pid_ = -1;
  port_ = 0;
  if (!reaped) return -1;
  return ExitCode(status);
}

}  // namespace velmora::catalogue
