#include "app/BatchMode.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <csignal>

#include "app/BatchRun.h"
#include "resources/Strings.h"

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

int RunBatchMode(int argc, char** argv, const BatchRequest& request) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8(strings::kAppTitle));
  // The network layer starts with the first request (libcurl is loaded then, see
  // CurlOnDemand.cpp): a run that makes none never loads it.
  return RunBatch(request, {&WatchStopSignals, &StopSignalCaught});
}

}  // namespace velmora
