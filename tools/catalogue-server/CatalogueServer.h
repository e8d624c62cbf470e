#pragma once

#include <memory>
#include <string>

#include "ServerOptions.h"

namespace velmora::catalogue {

// The engine catalogue server inside the calling process: it listens on 127.0.0.1 and
// answers on a thread of its own until Stop() or destruction.
class CatalogueServer {
 public:
  explicit CatalogueServer(ServerOptions options = {});
  ~CatalogueServer();
  CatalogueServer(const CatalogueServer&) = delete;
  CatalogueServer& operator=(const CatalogueServer&) = delete;

  // Loads the catalogue and starts listening; false with a message when either fails.
  // Requests are accepted as soon as it returns true.
  bool Start(std::string& error);

  // The port it listens on (the free one picked for port 0); 0 before Start().
  int Port() const;

  // Ends waiting delays, stops listening and joins the server's thread. Safe to repeat.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::catalogue
