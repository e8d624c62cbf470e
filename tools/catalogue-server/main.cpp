// velmora-catalogue-server: the engine catalogue server as a program of its own.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CatalogueServer.h"
#include "ServerOptions.h"

namespace {

using velmora::catalogue::ArgsAction;

// SIGTERM and SIGINT are blocked before the server's threads start (they inherit the mask)
// and taken by sigwait on the main thread, which then stops the server in order.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  velmora::catalogue::ServerOptions options;
  std::string error;
  switch (velmora::catalogue::ParseServerArgs(std::vector<std::string>(argv + 1, argv + argc),
                                              options, error)) {
    case ArgsAction::Help:
      std::fputs(velmora::catalogue::ServerUsage().c_str(), stdout);
      return 0;
    case ArgsAction::Version:
      std::puts(velmora::catalogue::ServerVersion().c_str());
      return 0;
    case ArgsAction::Error:
      std::fprintf(stderr, "velmora-catalogue-server: %s\nTry --help.\n", error.c_str());
      return 2;
    case ArgsAction::Run:
      break;
  }

  const sigset_t stopSignals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  if (options.stopWithParent) {
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return 0;  // the parent ended before the request took hold
  }

  velmora::catalogue::CatalogueServer server(options);
  if (!server.Start(error)) {
    std::fprintf(stderr, "velmora-catalogue-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("%d\n", server.Port());
  std::fflush(stdout);

  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  server.Stop();
  return 0;
}
