#pragma once

#include <atomic>
#include <optional>
#include <string>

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

// One of a host's places among the polite requests, held for as long as the object lives; a
// moved-from slot, or one of an empty host name, holds nothing.
class HostSlot {
 public:
  HostSlot(HostSlot&& other) noexcept;
  HostSlot& operator=(HostSlot&&) = delete;
  HostSlot(const HostSlot&) = delete;
  HostSlot& operator=(const HostSlot&) = delete;
  ~HostSlot();

 private:
  friend std::optional<HostSlot> TakeHostSlot(const std::string& host,
                                              const std::atomic<bool>* stop);
  explicit HostSlot(std::string host) : host_(std::move(host)) {}
  std::string host_;
};

// Takes a place among the polite requests to host, from any thread, waiting while
// kPoliteRequestsPerHost of them are under way. The wait lasts only until one of those ends
// (each request is bounded by its own time limits), or until *stop is set (when stop is
// given): a set stop gives no slot, found within about 25 ms while waiting. An empty host name
// takes no place and never waits.
std::optional<HostSlot> TakeHostSlot(const std::string& host, const std::atomic<bool>* stop);

}  // namespace velmora
