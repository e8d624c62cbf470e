#include "support/RawResponseServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace velmora::testing {
namespace {

constexpr int kPollMs = 50;
constexpr std::size_t kMaxHeadBytes = 64 * 1024;

// Reads up to the blank line that ends a request's head; what arrives after it is ignored.
std::string ReadRequestHead(int connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHeadBytes) {
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head.substr(0, head.find("\r\n\r\n"));
}

void SendAll(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace

RawResponseServer::RawResponseServer(Responder responder) : responder_(std::move(responder)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("cannot listen on a loopback port");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

RawResponseServer::~RawResponseServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string RawResponseServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> RawResponseServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Polls so that the destructor's stop is seen without a connection to wake the accept.
void RawResponseServer::Serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void RawResponseServer::Answer(int connection) {
  const std::string head = ReadRequestHead(connection);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
  }
  SendAll(connection, responder_(head));
  // The client sees the end of the answer at once, whatever it was told of its length.
  ::shutdown(connection, SHUT_WR);
}

}  // namespace velmora::testing
