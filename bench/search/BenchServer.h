#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CatalogueServer.h"
#include "CatalogueServerProcess.h"

namespace velmora::bench {

// Starts the catalogue server with the options, in this process (CatalogueServer) or as a
// process of its own (CatalogueServerProcess), and makes it this process's HTTP proxy; a
// server that cannot start ends the benchmark.
template <class Server = catalogue::CatalogueServer>
std::unique_ptr<Server> StartProxyServer(const catalogue::ServerOptions& options) {
  auto server = std::make_unique<Server>(options);
  std::string error;
  if (!server->Start(error)) {
    std::fprintf(stderr, "catalogue server: %s\n", error.c_str());
    std::exit(1);
  }
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(server->Port())).c_str(), 1);
  unsetenv("no_proxy");
  return server;
}

}  // namespace velmora::bench
