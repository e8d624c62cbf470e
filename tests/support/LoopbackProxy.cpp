#include "support/LoopbackProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace velmora::testing {

LoopbackProxy::LoopbackProxy(Handler handler) {
  server_.Get(".*", [this, handler = std::move(handler)](const httplib::Request& request,
                                                         httplib::Response& response) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({request.target, request.get_header_value("Host"),
                           request.get_header_value("User-Agent"), request.remote_port});
    }
    handler(request, response);
  });
  // Headers and body go out in separate writes; without this, a body on a kept-alive
  // connection waits for the client's delayed acknowledgement.
  server_.set_tcp_nodelay(true);
  // A kept-alive connection holds a thread of the pool: one for every search worker a run may
  // have asking at once (64), and some to spare.
  server_.new_task_queue = [] { return new httplib::ThreadPool(80); };
  // The library listens with a backlog of 5; workers connecting at once beyond it would wait a
  // second for their SYN to be retried. Listening again on the bound socket raises it.
  int listenSocket = -1;
  server_.set_socket_options([&listenSocket](int sock) {
    httplib::default_socket_options(sock);
    listenSocket = sock;
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  if (listenSocket >= 0) ::listen(listenSocket, 128);
  // The socket already listens, so connections made before the thread runs just wait.
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    listenEnded_ = true;
  });
  // stop() only ends a server whose accept loop has begun, so wait for it to begin.
  while (!server_.is_running() && !listenEnded_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LoopbackProxy::~LoopbackProxy() {
  stopping_ = true;
  server_.stop();
  thread_.join();
}

std::string LoopbackProxy::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<SeenRequest> LoopbackProxy::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackProxy::WaitForRequests(std::size_t count) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Requests().size() < count) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool LoopbackProxy::WaitUnlessStopping(std::chrono::milliseconds time) const {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !stopping_;
}

int ClosedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("cannot create a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  close(fd);
  if (!bound) throw std::runtime_error("cannot bind a loopback port");
  return ntohs(address.sin_port);
}

void RelayToLoopback(int port, const httplib::Request& request, httplib::Response& response) {
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  const httplib::Result result = client.Get(request.target.c_str());
  if (!result) {
    response.status = 502;
    return;
  }
  response.status = result->status;
  response.set_content(result->body, result->get_header_value("Content-Type").c_str());
}

}  // namespace velmora::testing
