#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CatalogueServer.h"

namespace velmora::bench {

// Starts the catalogue server with the options and makes it this process's HTTP proxy; a
// server that cannot start ends the benchmark.
inline std::unique_ptr<catalogue::CatalogueServer> StartProxyServer(
    const catalogue::ServerOptions& options) {
  auto server = std::make_unique<catalogue::CatalogueServer>(options);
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
