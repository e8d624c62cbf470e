#include "engines/HostSlots.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "engines/AsciiText.h"

namespace velmora {
namespace {

// How often a waiting request looks at its stop flag.
constexpr std::chrono::milliseconds kStopCheck{25};

// The places in use, per host, for the whole process: every fetcher of every worker shares
// it. A host with none in use has no entry, so the table holds only the hosts being asked.
class HostSlotTable {
 public:
  bool Take(const std::string& host, const std::atomic<bool>* stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stop != nullptr && stop->load()) return false;
      const auto entry = inUse_.find(host);
      if (entry == inUse_.end()) {
        inUse_.emplace(host, 1);
        return true;
      }
      if (entry->second < kPoliteRequestsPerHost) {
        ++entry->second;
        return true;
      }
      freed_.wait_for(lock, kStopCheck);
    }
  }

  void Give(const std::string& host) {
    {
      std::lock_guard lock(mutex_);
      const auto entry = inUse_.find(host);
      if (entry == inUse_.end()) return;
      if (--entry->second == 0) inUse_.erase(entry);
    }
    // Waiters of every host share the condition, so all of them look again.
    freed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::map<std::string, int> inUse_;
};

// Never destroyed: a worker still inside a request while the process ends must find it whole.
HostSlotTable& ProcessHostSlots() {
  static HostSlotTable* const table = new HostSlotTable;
  return *table;
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

}  // namespace

namespace {

// The part as a string, or empty when the URL has none.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace

std::string HostKeyOf(const std::string& url) {
  const UrlHandle parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string host = UrlPart(parsed.get(), CURLUPART_HOST);
  // A final dot names the same host (the root of the names), and DNS names have no case.
  if (host.ends_with('.')) host.pop_back();
  if (host.empty()) return {};
  for (char& c : host) c = LowerAscii(c);
  return host + ":" + UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

HostSlot::HostSlot(HostSlot&& other) noexcept : host_(std::move(other.host_)) {
  other.host_.clear();
}

HostSlot::~HostSlot() {
  if (!host_.empty()) ProcessHostSlots().Give(host_);
}

std::optional<HostSlot> TakeHostSlot(const std::string& host, const std::atomic<bool>* stop) {
  if (stop != nullptr && stop->load()) return std::nullopt;
  if (host.empty()) return HostSlot(std::string());
  if (!ProcessHostSlots().Take(host, stop)) return std::nullopt;
  return HostSlot(host);
}

}  // namespace velmora
