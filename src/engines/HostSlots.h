#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engines/HttpAnswer.h"

namespace velmora {

// How many polite requests to one host may be under way at once in the whole process: public
// services ask their clients for few connections, whatever the number of search workers.
inline constexpr int kPoliteRequestsPerHost = 2;

// The server url's request goes to, as the polite requests count it: the host name as
// libcurl reads it, lower-cased and without a final dot, then ":" and the port, the scheme's
// own where url writes none ("svc.example:443"). However a URL spells its host
// ("SVC.example.", "svc.example:443"), it names one server. Empty when url has no host (or
// is no URL libcurl reads).
std::string HostKeyOf(const std::string& url);

// The longest wait a polite request sits out for its host, its rates' pacing or a
// Retry-After alike; a longer one fails the request at once.
inline constexpr std::chrono::seconds kLongestPoliteWait{120};

// What an answer said of one of its server's rate limits (X-RateLimit-Limit-<scope> and
// X-RateLimit-Available-<scope>): the limit, and how many requests it has left.
struct RateHeader {
  std::string scope;
  std::optional<RateLimit> limit;
  std::optional<int> available;
};

// Told, on the requesting thread, how long a request waits for its turn: a whole number of
// seconds (rounded up) when a wait of at least one begins, 0 when it has ended. It must not
// wait itself.
using WaitNotice = std::function<void(std::chrono::seconds)>;

struct PacedSlot;

// One of a host's places among the polite requests, held for as long as the object lives; a
// moved-from slot, or one of an empty host name, holds nothing. The request it was taken for
// counts against the host's rate limits from the moment its answer came (Answered), or the
// slot was given back without one.
class HostSlot {
 public:
  HostSlot(HostSlot&& other) noexcept;
  HostSlot& operator=(HostSlot&&) = delete;
  HostSlot(const HostSlot&) = delete;
  HostSlot& operator=(const HostSlot&) = delete;
  ~HostSlot();

  // The answer has come, with what it said of the server's limits: from now on they pace
  // the host's requests in place of the documented ones. Once per slot; the place itself is
  // kept until the slot goes.
  void Answered(const std::vector<RateHeader>& headers);

 private:
  friend PacedSlot TakePacedSlot(const std::string& host, const std::atomic<bool>* stop,
                                 const std::vector<RateLimit>& documented,
                                 const WaitNotice& notice);
  explicit HostSlot(std::string host) : host_(std::move(host)) {}
  std::string host_;
  bool answered_ = false;
};

// A place taken with TakePacedSlot, or why none was: refusal is empty when stopped, else it
// says which limit leaves the host no request within kLongestPoliteWait.
struct PacedSlot {
  std::optional<HostSlot> slot;
  std::string refusal;
};

// Takes a place among the polite requests to host, as TakeHostSlot does, and waits as well
// until the host's rate limits allow one more request: the limits its answers' headers
// announced, else documented (a service's published limits). A request counts against
// them from its answer on, so the server, whenever it counted it, has counted it by then.
// A wait longer than kLongestPoliteWait takes no place and says why; notice is told of a
// wait of a second or more and of its end.
PacedSlot TakePacedSlot(const std::string& host, const std::atomic<bool>* stop,
                        const std::vector<RateLimit>& documented, const WaitNotice& notice);

// Takes a place among the polite requests to host, from any thread, waiting while
// kPoliteRequestsPerHost of them are under way. The wait lasts only until one of those ends
// (each request is bounded by its own time limits), or until *stop is set (when stop is
// given): a set stop gives no slot, found within about 25 ms while waiting. An empty host name
// takes no place and never waits.
std::optional<HostSlot> TakeHostSlot(const std::string& host, const std::atomic<bool>* stop);

}  // namespace velmora
