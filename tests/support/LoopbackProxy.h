#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

// What the server saw of one request.
struct SeenRequest {
  std::string target;  // the request line's target: the absolute URL when sent to a proxy
  std::string host;
  std::string userAgent;
  int remotePort = -1;  // the client's port: one per connection
};

// A real HTTP server on 127.0.0.1 (a free port) that answers as the target of an HTTP proxy:
// libcurl sends it "GET http://host/path HTTP/1.1", which cpp-httplib keeps whole in
// Request::target (and, decoded, in Request::path), so one catch-all route sees every URL.
class LoopbackProxy {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit LoopbackProxy(Handler handler);
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  std::string Url() const;
  std::vector<SeenRequest> Requests() const;
  // Waits until at least count requests have reached the handler (up to 30 s); false if they
  // did not.
  bool WaitForRequests(std::size_t count) const;

  // For handlers that stall: waits up to the given time, returning early (false) once the
  // server is being stopped, so that stopping never waits on a stalled answer.
  bool WaitUnlessStopping(std::chrono::milliseconds time) const;

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listenEnded_{false};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
};

// A loopback port that nothing listens on (bound once, then closed).
int ClosedLoopbackPort();

// Asks the server on loopback port for the request's target as it came (a proxy's absolute
// URL, unencoded again) and passes its status, body and Content-Type on; 502 when it gave no
// answer. For the proxies that stand between the program and the catalogue server.
void RelayToLoopback(int port, const httplib::Request& request, httplib::Response& response);

}  // namespace velmora::testing
