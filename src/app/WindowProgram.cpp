#include "app/WindowProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

constexpr const char* kWindowProgramName = "velmora-gui";

// The running program's own file, as the kernel knows it; "" and the reason when it cannot
// say.
std::string RunningProgram(std::error_code& error) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

}  // namespace

std::vector<std::string> WindowProgramPlaces(const std::string& runningProgram,
                                             const std::string& windowProgramFromHere) {
  const std::filesystem::path folder = std::filesystem::path(runningProgram).parent_path();
  return {(folder / kWindowProgramName).lexically_normal().string(),
          (folder / windowProgramFromHere).lexically_normal().string()};
}

int RunWindowProgram(char** argv) {
  std::error_code error;
  const std::string self = RunningProgram(error);
  if (error) {
    std::fprintf(stderr, "velmora: cannot find the window program: %s\n", error.message().c_str());
    return 1;
  }
  int firstError = ENOENT;
  for (const std::string& place : WindowProgramPlaces(self, VELMORA_WINDOW_PROGRAM_FROM_BIN)) {
    execv(place.c_str(), argv);
    // A missing file sends us to the next place; any other reason is the one to tell.
    if (errno != ENOENT && firstError == ENOENT) firstError = errno;
  }
  std::fprintf(stderr, "velmora: cannot start the window program %s: %s\n", kWindowProgramName,
               std::strerror(firstError));
  return 1;
}

}  // namespace velmora
