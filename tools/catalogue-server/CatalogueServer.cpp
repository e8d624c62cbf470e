#include "CatalogueServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "Catalogue.h"
#include "CatalogueRoutes.h"
#include "Mp3Stream.h"
#include "RequestTarget.h"
#include "ServiceAnswers.h"
#include "ServiceRoutes.h"

namespace velmora::catalogue {
namespace {

// The bytes of a body from an offset on: a non-empty view while offset is below the size.
using BodyBytes = std::function<std::string_view(std::uint64_t offset)>;

struct Body {
  std::string contentType;
  std::uint64_t size = 0;
  BodyBytes bytesAt;
};

Body MakeBody(Reply reply) {
  if (reply.song != nullptr || reply.streamBytes) {
    const std::uint64_t size =
        reply.song != nullptr ? Mp3FileSize(reply.song->lengthSec) : *reply.streamBytes;
    return {reply.contentType, size,
            [size](std::uint64_t offset) { return Mp3BytesAt(offset, size); }};
  }
  auto text = std::make_shared<const std::string>(std::move(reply.text));
  return {reply.contentType, text->size(), [text](std::uint64_t offset) {
            return std::string_view(*text).substr(std::min<std::uint64_t>(offset, text->size()));
          }};
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string StatusText(int status) {
  switch (status) {
    case 403:
      return "403 Forbidden\n";
    case 404:
      return "404 Not Found\n";
    case 500:
      return "500 Internal Server Error\n";
    case 503:
      return "503 Service Unavailable\n";
    default:
      return std::to_string(status) + " Error\n";
  }
}

}  // namespace

struct CatalogueServer::Impl {
  ServerOptions options;
  Catalogue catalogue;
  httplib::Server http;
  std::thread thread;
  std::atomic<bool> listenEnded{false};
  bool started = false;
  int port = 0;
  std::mutex mutex;
  std::condition_variable stopping;
  bool stopRequested = false;
  // Connections that have had a response, by the client's address and port.
  std::set<std::pair<std::string, int>> seenConnections;
  int listenSocket = -1;
  // The answered requests of each service host within the rate limit's window, oldest first.
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> rateHistory;

  bool Throttled(const RequestTarget& target, httplib::Response& response);
  // The tokens given, by their text, with the searches each has left (-1: any number).
  std::map<std::string, int> tokens;
  int tokensGiven = 0;

  void AnswerTokenRequest(const httplib::Request& request, httplib::Response& response);
  bool Unauthorised(const httplib::Request& request, const RequestTarget& target,
                    httplib::Response& response);

  void Answer(const httplib::Request& request, httplib::Response& response);
  Reply FaultOrAnswer(const RequestTarget& target) const;
  void Pad(Reply& reply) const;
  bool CutsRequest(const RequestTarget& target) const;
  void Send(Body body, bool cutRequest, httplib::Response& response) const;
  void WaitDelay(int delayMs);
  bool IsNewConnection(const httplib::Request& request);
};

// A fault rule for the request wins over the catalogue's answer.
Reply CatalogueServer::Impl::FaultOrAnswer(const RequestTarget& target) const {
  const std::string pathAndQuery = target.PathAndQuery();
  for (const auto& rule : options.statusRules) {
    if (StartsWith(pathAndQuery, rule.prefix)) {
      return {rule.status, "text/plain; charset=utf-8", StatusText(rule.status), nullptr, {}, {}};
    }
  }
  for (const auto& prefix : options.fileRedirects) {
    if (StartsWith(pathAndQuery, prefix)) {
      return {302, "text/plain; charset=utf-8", "Moved\n", nullptr, {}, options.fileRedirectTarget};
    }
  }
  return AnswerRequest(catalogue, target);
}

void CatalogueServer::Impl::WaitDelay(int delayMs) {
  if (delayMs <= 0) return;
  std::unique_lock lock(mutex);
  stopping.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopRequested; });
}

// A client port is not handed out again while its earlier connection lingers, so within one
// server's life the address and port name one connection.
bool CatalogueServer::Impl::IsNewConnection(const httplib::Request& request) {
  std::lock_guard lock(mutex);
  return seenConnections.emplace(request.remote_addr, request.remote_port).second;
}

void CatalogueServer::Impl::Pad(Reply& reply) const {
  if (options.padHtmlBytes == 0 || reply.song != nullptr ||
      reply.contentType.rfind("text/html", 0) != 0) {
    return;
  }
  reply.text += "<!--" + std::string(options.padHtmlBytes, 'x') + "-->\n";
}

bool CatalogueServer::Impl::CutsRequest(const RequestTarget& target) const {
  if (!options.cutAfterBytes) return false;
  if (options.cutOnly.empty()) return true;
  const std::string pathAndQuery = target.PathAndQuery();
  return std::any_of(options.cutOnly.begin(), options.cutOnly.end(), [&](const std::string& text) {
    return pathAndQuery.find(text) != std::string::npos;
  });
}

// The body goes out in pieces; with --cut-after the provider gives up after that many bytes,
// which makes the library close the connection.
void CatalogueServer::Impl::Send(Body body, bool cutRequest, httplib::Response& response) const {
  const std::uint64_t limit = cutRequest ? std::min(body.size, *options.cutAfterBytes) : body.size;
  const bool cut = limit < body.size;
  if (body.size == 0) {
    response.set_content("", body.contentType);
    return;
  }
  auto write = [bytesAt = body.bytesAt, limit, cut](size_t offset, httplib::DataSink& sink) {
    if (offset >= limit) {
      if (cut) return false;
      sink.done();
      return true;
    }
    const std::string_view bytes = bytesAt(offset);
    return sink.write(bytes.data(), std::min<std::uint64_t>(bytes.size(), limit - offset));
  };
  switch (options.bodyLength) {
    case BodyLength::Announced:
      response.set_content_provider(
          body.size, body.contentType,
          [write](size_t offset, size_t, httplib::DataSink& sink) { return write(offset, sink); });
      break;
    case BodyLength::Chunked:
      response.set_chunked_content_provider(body.contentType, write);
      break;
    case BodyLength::Close:
      // The connection then carries this one response (see Start), so closing it ends the
      // body.
      response.set_content_provider(body.contentType, write);
      break;
  }
}

// A sliding window per service host, as a throttled service keeps one per client: a request
// finds the answers of the last window; below the limit it is answered and counted, else
// refused. Every answer of the host says the limit and what is left of it.
bool CatalogueServer::Impl::Throttled(const RequestTarget& target, httplib::Response& response) {
  const ServerOptions::RateLimitRule& rule = options.rateLimit;
  if (rule.requests <= 0) return false;
  const std::vector<std::string> hosts = ServiceHosts();
  if (std::find(hosts.begin(), hosts.end(), target.host) == hosts.end()) return false;
  const auto now = std::chrono::steady_clock::now();
  bool allowed = false;
  int left = 0;
  {
    std::lock_guard lock(mutex);
    auto& history = rateHistory[target.host];
    while (!history.empty() && history.front() <= now - std::chrono::milliseconds(rule.windowMs)) {
      history.pop_front();
    }
    allowed = static_cast<int>(history.size()) < rule.requests;
    if (allowed) history.push_back(now);
    left = rule.requests - static_cast<int>(history.size());
  }
  response.set_header("X-RateLimit-Limit-anon_burst", rule.rate);
  response.set_header("X-RateLimit-Available-anon_burst", std::to_string(left));
  if (allowed) return false;
  response.status = 429;
  response.set_header("Retry-After", "59");
  response.set_content("Request was throttled. Expected available in 59 seconds.\n",
                       "text/plain; charset=utf-8");
  return true;
}

// The client-credentials grant as the audio search's service gives it: a form with
// grant_type, client_id and client_secret in, a JSON token out.
void CatalogueServer::Impl::AnswerTokenRequest(const httplib::Request& request,
                                               httplib::Response& response) {
  const RequestTarget target = ParseRequestTarget(request.target, request.get_header_value("Host"));
  if (options.tokenCredentials.empty() || target.host != kOpenverseHost ||
      target.path != "/v1/auth_tokens/token/") {
    response.status = 404;
    response.set_content("Not found\n", "text/plain; charset=utf-8");
    return;
  }
  const std::string given =
      request.get_param_value("client_id") + ":" + request.get_param_value("client_secret");
  if (request.get_param_value("grant_type") != "client_credentials" ||
      given != options.tokenCredentials) {
    response.status = 401;
    response.set_content(R"({"error": "invalid_client"})", "application/json");
    return;
  }
  std::string token;
  {
    std::lock_guard lock(mutex);
    token = "velmora-demo-token-" + std::to_string(++tokensGiven);
    tokens[token] = options.tokenUses > 0 ? options.tokenUses : -1;
  }
  response.set_content(R"({"access_token": ")" + token +
                           R"(", "scope": "read write groups", "expires_in": 36000, )"
                           R"("token_type": "Bearer"})",
                       "application/json");
}

// With tokens on, the audio search answers only a request that carries a token it gave and
// that has searches left.
bool CatalogueServer::Impl::Unauthorised(const httplib::Request& request,
                                         const RequestTarget& target, httplib::Response& response) {
  if (options.tokenCredentials.empty() || target.host != kOpenverseHost) return false;
  const std::string header = request.get_header_value("Authorization");
  const std::string bearer = "Bearer ";
  {
    std::lock_guard lock(mutex);
    const auto token =
        header.rfind(bearer, 0) == 0 ? tokens.find(header.substr(bearer.size())) : tokens.end();
    if (token != tokens.end() && token->second != 0) {
      if (token->second > 0) --token->second;
      return false;
    }
  }
  response.status = 401;
  response.set_header("WWW-Authenticate", R"(Bearer realm="api",error="invalid_token",)"
                                          R"(error_description="The access token has expired.")");
  response.set_content(R"({"detail": "Authentication credentials were not provided."})",
                       "application/json");
  return true;
}

void CatalogueServer::Impl::Answer(const httplib::Request& request, httplib::Response& response) {
  if (options.connectionDelayMs > 0 && IsNewConnection(request)) {
    WaitDelay(options.connectionDelayMs);
  }
  WaitDelay(options.delayMs);
  const RequestTarget target = ParseRequestTarget(request.target, request.get_header_value("Host"));
  if (Throttled(target, response)) return;
  if (Unauthorised(request, target, response)) return;
  Reply reply = FaultOrAnswer(target);
  Pad(reply);
  response.status = reply.status;
  if (!reply.location.empty()) response.set_header("Location", reply.location);
  Send(MakeBody(std::move(reply)), CutsRequest(target), response);
}

CatalogueServer::CatalogueServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

CatalogueServer::~CatalogueServer() {
  Stop();
}

bool CatalogueServer::Start(std::string& error) {
  if (impl_->started) {
    error = "the catalogue server has been started before";
    return false;
  }
  impl_->started = true;
  const std::string path =
      impl_->options.cataloguePath.empty() ? DefaultCataloguePath() : impl_->options.cataloguePath;
  if (!Catalogue::Load(path, impl_->catalogue, error)) return false;

  Impl& impl = *impl_;
  // A Range header is ignored and the whole body sent with a 200: the library's own range
  // handling announces a wrapped-around Content-Length for a range past the end.
  impl.http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    const_cast<httplib::Request&>(request).ranges.clear();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // One route for every target; unlike ".", this also matches a CR or LF that the library
  // decoded into the path.
  impl.http.Get(R"([\s\S]*)",
                [&impl](const httplib::Request& request, httplib::Response& response) {
                  impl.Answer(request, response);
                });
  impl.http.Post(R"([\s\S]*)",
                 [&impl](const httplib::Request& request, httplib::Response& response) {
                   impl.AnswerTokenRequest(request, response);
                 });
  if (impl.options.verbose) {
    impl.http.set_logger([](const httplib::Request& request, const httplib::Response& response) {
      std::fprintf(stderr, "%s %s -> %d\n", request.method.c_str(), request.target.c_str(),
                   response.status);
    });
  }
  // Stopping waits for every open connection, and an idle one is kept for this long.
  impl.http.set_keep_alive_timeout(1);
  // A body without length or chunks ends only when the connection closes, so no connection
  // may wait for a further request.
  // Otherwise a connection carries as many requests as a common web server lets it.
  impl.http.set_keep_alive_max_count(impl.options.bodyLength == BodyLength::Close ? 1 : 100);
  // A kept-alive connection holds a thread of the pool, so there is one for every search
  // worker a client may run at once (64) and some to spare.
  // Headers and body go out in separate writes; without this, the body of a response on a
  // kept-alive connection waits for the client's delayed acknowledgement (some 40 ms).
  impl.http.set_tcp_nodelay(true);
  impl.http.new_task_queue = [] { return new httplib::ThreadPool(80); };
  // The library listens with a backlog of 5, and a client may open a connection per search
  // worker (up to 64) at once: the rest would wait a second for their SYN to be retried.
  // Calling listen again on the bound socket raises the backlog.
  impl.http.set_socket_options([&impl](int sock) {
    httplib::default_socket_options(sock);
    impl.listenSocket = sock;
  });
  const int port =
      impl.options.port == 0
          ? impl.http.bind_to_any_port("127.0.0.1")
          : (impl.http.bind_to_port("127.0.0.1", impl.options.port) ? impl.options.port : -1);
  if (port <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(impl.options.port);
    return false;
  }
  impl.port = port;
  if (impl.listenSocket >= 0) ::listen(impl.listenSocket, 128);
  impl.thread = std::thread([&impl] {
    impl.http.listen_after_bind();
    impl.listenEnded = true;
  });
  return true;
}

int CatalogueServer::Port() const {
  return impl_->port;
}

void CatalogueServer::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopRequested = true;
  }
  impl_->stopping.notify_all();
  if (!impl_->thread.joinable()) return;
  // stop() only acts while the listening loop runs, which may not have begun yet; it must
  // be called once only.
  while (!impl_->http.is_running() && !impl_->listenEnded) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl_->http.stop();
  impl_->thread.join();
}

}  // namespace velmora::catalogue
