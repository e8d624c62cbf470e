// Reads the input as a finished download, as the worker checks one before it takes its
// destination's place: the ID3v2 tags at its start are skipped by their own headers, and
// libmagic judges what follows.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "FuzzChecks.h"
#include "downloads/AudioCheck.h"

namespace {

// The reason goes into a window's cell and a line of stderr: printable and short.
void CheckReason(const std::string& reason) {
  using velmora::fuzz::Check;
  if (reason.empty()) return;
  Check(reason.starts_with("not an audio file: "), "a refusal of another kind");
  Check(reason.size() <= 120, "a reason over the bound");
  for (const char c : reason) Check(c >= 0x20 && c < 0x7F, "a reason with a byte not printable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("download", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(fd, data + written, size - written);
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  if (written == size) CheckReason(velmora::FinishedFileRefusal(fd, 0, std::nullopt, {}));
  ::close(fd);
  return 0;
}
