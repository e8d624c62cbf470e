#include "app/BatchMode.h"

#include <atomic>
#include <clocale>
#include <csignal>

#include "app/BatchRun.h"

namespace velmora {
namespace {

// The number of the first SIGINT or SIGTERM caught while the batch mode downloads; 0 while
// none has been. Set by the handler alone, which does nothing else: a lock-free atomic store
// is all a handler may safely do here. Read by the batch mode's thread.
std::atomic<int>& CaughtStopSignal() {
  static std::atomic<int> caught{0};
  static_assert(std::atomic<int>::is_always_lock_free);
  return caught;
}

void NoteStopSignal(int number) {
  int none = 0;
  CaughtStopSignal().compare_exchange_strong(none, number);
}

// From now on SIGINT and SIGTERM stop the downloads instead of the process, which then ends
// once their partial files are gone.
void WatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignalCaught() {
  return CaughtStopSignal().load();
}

}  // namespace

int RunBatchMode(const BatchRequest& request) {
  // The user's locale, as a Qt program takes it at start: the system's reasons read in the
  // user's language, and libcurl reads a link's host name in the user's character set (in the
  // C locale it refuses one that is not ASCII).
  std::setlocale(LC_ALL, "");
  // The network layer starts with the first request (libcurl is loaded then, see
  // CurlOnDemand.cpp): a run that makes none never loads it.
  return RunBatch(request, {&WatchStopSignals, &StopSignalCaught});
}

}  // namespace velmora
