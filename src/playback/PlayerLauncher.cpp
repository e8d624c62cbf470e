#include "playback/PlayerLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "config/SystemPath.h"
#include "engines/AsciiText.h"
#include "playback/PlayerDir.h"

namespace velmora {
namespace {

constexpr char kPlayerExecutable[] = "winamp.exe";
constexpr char kEnqueueSwitch[] = "/ADD";
constexpr char kDesktopOpener[] = "xdg-open";

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  const char* name = SystemPath(path);
  return name != nullptr && stat(name, &info) == 0 && S_ISREG(info.st_mode) &&
         access(name, X_OK) == 0;
}

// The first executable named name in a directory of PATH; "" when there is none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate;
    candidate.reserve(dir.size() + name.size() + 2);
    candidate.append(dir.empty() ? std::string_view(".") : dir).append("/").append(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

// Runs in the forked children, so only async-signal-safe calls from here on.
[[noreturn]] void ExecAndReport(char* const* args, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(args[0], args);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(reportFd, &error, sizeof error);
  _exit(127);
}

[[noreturn]] void ForkProgramAndExit(char* const* args, int reportFd) {
  const pid_t program = fork();
  if (program == 0) ExecAndReport(args, reportFd);
  if (program < 0) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(reportFd, &error, sizeof error);
  }
  _exit(0);
}

}  // namespace

std::vector<std::string> BuildPlayerArguments(const std::string& playerDir,
                                              const std::string& target, PlayerMode mode) {
  std::string executable = ResolvePlayerDir(playerDir);
  executable.append("/").append(kPlayerExecutable);
  std::vector<std::string> argv{std::move(executable)};
  if (mode == PlayerMode::Enqueue) argv.emplace_back(kEnqueueSwitch);
  argv.push_back(target);
  return argv;
}

bool IsWebUrl(const std::string& text) {
  return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

// The program is started from a short-lived middle child, so it is never this process's
// child and nothing has to reap it. A close-on-exec pipe tells whether the exec worked: it
// closes unread on success and carries errno on failure.
bool StartDetached(const std::vector<std::string>& argv) {
  // An argument is a C string to the program: one holding a NUL would reach it cut short,
  // and a program's path so cut would name another program.
  if (argv.empty() || !std::all_of(argv.begin(), argv.end(), IsSystemPath)) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t middle = fork();
  if (middle == 0) {
    close(report[0]);
    ForkProgramAndExit(args.data(), report[1]);
  }
  close(report[1]);
  if (middle < 0) {
    close(report[0]);
    return false;
  }
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return got == 0;
}

void LaunchPlayer(const std::string& playerDir, const std::string& target, PlayerMode mode,
                  TargetOrigin origin) {
  if (!StartDetached(BuildPlayerArguments(playerDir, target, mode))) ShellOpen(target, origin);
}

void ShellOpen(const std::string& target, TargetOrigin origin) {
  if (origin == TargetOrigin::WebPage && !IsWebUrl(target)) return;
  const std::string opener = FindOnPath(kDesktopOpener);
  if (opener.empty()) return;
  StartDetached({opener, target});
}

}  // namespace velmora
