#include "playback/PlayerLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/SystemPath.h"
#include "engines/AsciiText.h"
#include "playback/PlayerDir.h"
#include "playback/PlayerPresets.h"

namespace velmora {
namespace {

constexpr char kPlayerExecutable[] = "winamp.exe";
constexpr char kEnqueueSwitch[] = "/ADD";
constexpr char kDesktopOpener[] = "xdg-open";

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

std::vector<std::string> BuildPlayerArguments(const std::string& winampDir,
                                              const std::string& target, PlayerMode mode) {
  std::string executable = ResolvePlayerDir(winampDir);
  executable.append("/").append(kPlayerExecutable);
  std::vector<std::string> argv{std::move(executable)};
  if (mode == PlayerMode::Enqueue) argv.emplace_back(kEnqueueSwitch);
  argv.push_back(target);
  return argv;
}

bool IsWebUrl(const std::string& text) {
  return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

std::optional<std::string> HandOverTarget(const std::string& target, TargetOrigin origin) {
  if (IsWebUrl(target)) return target;
  if (origin != TargetOrigin::ProgramFile || target.empty()) return std::nullopt;
  if (target.front() == '/') return target;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(target, error);
  if (error) return std::nullopt;
  return absolute.string();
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

namespace {

// A command's program is looked up on PATH as a shell would, but no shell sees the line.
bool StartCommand(const std::string& command, const std::string& target) {
  std::vector<std::string> argv = CommandArguments(command, TargetArgument(target));
  if (argv.empty()) return false;
  argv.front() = FindProgram(argv.front());
  return !argv.front().empty() && StartDetached(argv);
}

// target has passed HandOverTarget.
void OpenOnDesktop(const std::string& target) {
  const std::string opener = FindProgram(kDesktopOpener);
  if (opener.empty()) return;
  StartDetached({opener, TargetArgument(target)});
}

}  // namespace

void LaunchPlayer(const PlayerCommand& player, const std::string& target, PlayerMode mode,
                  TargetOrigin origin) {
  const std::optional<std::string> handed = HandOverTarget(target, origin);
  if (!handed) return;
  const std::string& command = player.For(mode);
  bool started = false;
  if (!command.empty()) {
    started = StartCommand(command, *handed);
  } else if (!player.winampDir.empty()) {
    started = StartDetached(BuildPlayerArguments(player.winampDir, *handed, mode));
  }
  if (!started) OpenOnDesktop(*handed);
}

void ShellOpen(const std::string& target, TargetOrigin origin) {
  if (const std::optional<std::string> handed = HandOverTarget(target, origin)) {
    OpenOnDesktop(*handed);
  }
}

}  // namespace velmora
