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

std::string UrlHostName(const std::string& url) {
  const UrlHandle parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
    return {};
  }
  std::string name(host);
  curl_free(host);
  for (char& c : name) c = LowerAscii(c);
  return name;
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
