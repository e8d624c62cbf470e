/*
 * Ends the process through one replaceable function; while none is set, stdio buffers are flushed
 * by hand because _exit skips that.
 */
#include "app/ProcessEnd.h"

#include <unistd.h>
#include <cstdio>

namespace velmora {
namespace {

std::function<void(int)>& Ender() {
  static std::function<void(int)> ender;
  return ender;
}

}  // namespace

void EndProcess(int exitCode) {
  if (Ender()) {
    Ender()(exitCode);
    return;
  }
  std::fflush(nullptr);
  _exit(exitCode);
}

void SetProcessEnder(std::function<void(int)> ender) {
  Ender() = std::move(ender);
}

}  // namespace velmora
