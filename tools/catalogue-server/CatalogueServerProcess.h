#pragma once

#include <sys/types.h>

#include <string>

#include "ServerOptions.h"

namespace velmora::catalogue {

// The catalogue server as a child process, for tests and scripts that want it out of their
// own process: Start() runs the program with the options' flags and reads the port from its
// first line; Stop() or destruction ends it with SIGTERM and reaps it. The child also ends
// when the thread that started it ends, so a test that dies leaves no server behind.
class CatalogueServerProcess {
 public:
  explicit CatalogueServerProcess(ServerOptions options = {},
                                  std::string executable = DefaultExecutable());
  ~CatalogueServerProcess();
  CatalogueServerProcess(const CatalogueServerProcess&) = delete;
  CatalogueServerProcess& operator=(const CatalogueServerProcess&) = delete;

  // False with a message when the program cannot be started, or exits or stays silent
  // (10 s) before reporting its port.
  bool Start(std::string& error);

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

  // SIGTERM, then SIGKILL if it has not ended after 10 s. Returns its exit code, 128 + the
  // signal that ended it, or -1 when it was not running.
  int Stop();

  // The velmora-catalogue-server program of this build.
  static std::string DefaultExecutable();

 private:
  bool ReadPort(int fd, std::string& error);
  int Reap(bool force);

  ServerOptions options_;
  std::string executable_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace velmora::catalogue
