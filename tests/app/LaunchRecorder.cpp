// A stand-in for velmora-batch and velmora-gui in the launcher's tests: writes into the file
// $VELMORA_LAUNCH_RECORD the path of its own file, then its whole argument vector (argv[0]
// first) and the value of $VELMORA_LAUNCH_MARK, each ended by a NUL byte, and ends with
// status 42, so that a test sees which program ran, with what, and that its status is the
// command's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  const char* recordPath = std::getenv("VELMORA_LAUNCH_RECORD");
  if (recordPath == nullptr) return 2;
  std::string record = std::filesystem::read_symlink("/proc/self/exe").string();
  record += '\0';
  for (int i = 0; i < argc; ++i) {
    record += argv[i];
    record += '\0';
  }
  const char* mark = std::getenv("VELMORA_LAUNCH_MARK");
  record += mark != nullptr ? mark : "(none)";
  record += '\0';
  FILE* file = std::fopen(recordPath, "wb");
  if (file == nullptr) return 3;
  const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  return std::fclose(file) == 0 && written ? 42 : 4;
}
