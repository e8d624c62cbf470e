#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

// A loopback TCP server that answers every connection with bytes of the test's choosing and
// then closes it, for answers no HTTP library would send: headers cut short, odd statuses,
// bodies that end early. Reached as http_proxy, like LoopbackProxy. One connection at a time,
// each carrying one request; the server's thread owns the sockets.
class RawResponseServer {
 public:
  // Given the request's head (request line and headers, up to the blank line), returns the
  // bytes to send back, written as they are.
  using Responder = std::function<std::string(const std::string& requestHead)>;

  explicit RawResponseServer(Responder responder);
  ~RawResponseServer();
  RawResponseServer(const RawResponseServer&) = delete;
  RawResponseServer& operator=(const RawResponseServer&) = delete;

  // "http://127.0.0.1:PORT", for http_proxy.
  std::string Url() const;
  // The request heads seen so far, in order.
  std::vector<std::string> Requests() const;

 private:
  void Serve();
  void Answer(int connection);

  Responder responder_;
  int listener_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace velmora::testing
