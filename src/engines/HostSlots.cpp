#include "engines/HostSlots.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "engines/AsciiText.h"

namespace velmora {
namespace {

// How often a waiting request looks at its stop flag.
constexpr std::chrono::milliseconds kStopCheck{25};

using Clock = std::chrono::steady_clock;

// One rate limit of a host and the requests it has counted: the times their answers came
// (oldest first, at most limit.requests of them), and requests the server counted that this
// process did not make (other programs on the same address), as the available count said.
struct PaceWindow {
  RateLimit limit;
  std::deque<Clock::time_point> answers;

  void Forget(Clock::time_point now) {
    while (!answers.empty() && answers.front() + limit.period <= now) answers.pop_front();
    while (answers.size() > static_cast<std::size_t>(limit.requests)) answers.pop_front();
  }
};

// What the process knows of one host: its places in use and its rate limits, the documented
// ones until an answer announced its own (by scope).
struct HostState {
  int inUse = 0;
  bool announced = false;
  std::map<std::string, PaceWindow> windows;
};

// When the next request may go out under the window, with `inUse` requests of the host under
// way (each counts until its answer comes); nothing when that needs an answer still to come.
std::optional<Clock::time_point> WindowAllows(PaceWindow& window, int inUse,
                                              Clock::time_point now) {
  window.Forget(now);
  const auto counted = static_cast<long long>(window.answers.size()) + inUse;
  const long long over = counted - window.limit.requests + 1;
  if (over <= 0) return now;
  if (over > static_cast<long long>(window.answers.size())) return std::nullopt;
  return window.answers[static_cast<std::size_t>(over - 1)] + window.limit.period;
}

std::string UsedUpText(const RateLimit& limit) {
  return "the server allows " + std::to_string(limit.requests) + " requests per " +
         PeriodText(limit.period) + ", and waiting for the next would take over " +
         std::to_string(kLongestPoliteWait.count()) + " s";
}

// Whole seconds, rounded up.
std::chrono::seconds CeilSeconds(Clock::duration wait) {
  return std::chrono::ceil<std::chrono::seconds>(wait);
}

// The places in use and the pacing, per host, for the whole process: every fetcher of every
// worker shares it. A host with no place in use and no rate limit has no entry.
class HostSlotTable {
 public:
  // Empty when a place was taken; "stopped" or a refusal otherwise.
  std::optional<std::string> Take(const std::string& host, const std::atomic<bool>* stop,
                                  const std::vector<RateLimit>& documented,
                                  const WaitNotice& notice) {
    std::unique_lock lock(mutex_);
    bool told = false;
    const auto tellEnd = [&] {
      if (!told || !notice) return;
      lock.unlock();
      notice(std::chrono::seconds(0));
      lock.lock();
    };
    for (;;) {
      if (stop != nullptr && stop->load()) {
        Drop(host);
        tellEnd();
        return std::string();
      }
      HostState& state = hosts_[host];
      if (!state.announced) Document(state, documented);
      const Clock::time_point now = Clock::now();
      // The earliest time every window allows the request; an answer still to come may be
      // needed first.
      Clock::time_point turn = now;
      bool awaitsAnswer = false;
      const RateLimit* pacing = nullptr;
      for (auto& [scope, window] : state.windows) {
        const std::optional<Clock::time_point> allows = WindowAllows(window, state.inUse, now);
        if (!allows.has_value()) {
          awaitsAnswer = true;
          continue;
        }
        if (allows.value() > turn) {
          turn = allows.value();
          pacing = &window.limit;
        }
      }
      if (InUse(state, host) < kPoliteRequestsPerHost && !awaitsAnswer && turn <= now) {
        ++state.inUse;
        tellEnd();
        return std::nullopt;
      }
      if (turn - now > kLongestPoliteWait && pacing != nullptr) {
        const std::string refusal = UsedUpText(*pacing);
        Drop(host);
        tellEnd();
        return refusal;
      }
      if (turn - now >= std::chrono::seconds(1) && !told && notice) {
        told = true;
        const std::chrono::seconds seconds = CeilSeconds(turn - now);
        lock.unlock();
        notice(seconds);
        lock.lock();
        continue;
      }
      const Clock::time_point until =
          turn > now ? std::min(turn, now + kStopCheck) : now + kStopCheck;
      freed_.wait_until(lock, until);
    }
  }

  void Give(const std::string& host, const std::vector<RateHeader>* headers) {
    {
      std::lock_guard lock(mutex_);
      const auto entry = hosts_.find(host);
      if (entry == hosts_.end()) return;
      HostState& state = entry->second;
      if (headers != nullptr) Announce(state, *headers);
      Count(state, Clock::now());
      --state.inUse;
      Drop(host);
    }
    // Waiters of every host share the condition, so all of them look again.
    freed_.notify_all();
  }

  // The answer's count is taken now, while its place is still held.
  void Answer(const std::string& host, const std::vector<RateHeader>& headers) {
    {
      std::lock_guard lock(mutex_);
      const auto entry = hosts_.find(host);
      if (entry == hosts_.end()) return;
      Announce(entry->second, headers);
      Count(entry->second, Clock::now());
      // Counted once: the place stays in use, but no longer counts as a request to come.
      --entry->second.inUse;
      ++answeredInUse_[host];
    }
    freed_.notify_all();
  }

  // A slot whose answer was counted gives back its place only.
  void GiveAnswered(const std::string& host) {
    {
      std::lock_guard lock(mutex_);
      const auto counted = answeredInUse_.find(host);
      if (counted != answeredInUse_.end() && --counted->second == 0) answeredInUse_.erase(counted);
      Drop(host);
    }
    freed_.notify_all();
  }

  // The places in use, answered or not.
  int InUse(const HostState& state, const std::string& host) const {
    const auto counted = answeredInUse_.find(host);
    return state.inUse + (counted == answeredInUse_.end() ? 0 : counted->second);
  }

 private:
  static void Document(HostState& state, const std::vector<RateLimit>& documented) {
    for (std::size_t at = 0; at < documented.size(); ++at) {
      const std::string scope = "documented " + std::to_string(at);
      auto [window, added] = state.windows.try_emplace(scope);
      if (added) window->second.limit = documented[at];
    }
  }

  // An answer that announces the server's limits replaces the documented ones, and its
  // available counts stand for requests this process never made.
  void Announce(HostState& state, const std::vector<RateHeader>& headers) {
    bool any = false;
    for (const RateHeader& header : headers) any = any || header.limit.has_value();
    if (!any) return;
    if (!state.announced) {
      state.windows.clear();
      state.announced = true;
    }
    for (const RateHeader& header : headers) {
      if (!header.limit) continue;
      PaceWindow& window = state.windows[header.scope];
      window.limit = *header.limit;
    }
    pendingAvailable_.clear();
    for (const RateHeader& header : headers) {
      if (header.limit && header.available) pendingAvailable_[header.scope] = *header.available;
    }
  }

  // The answer counts in every window; then a window whose server counts more requests than
  // it holds takes the difference as requests of now.
  void Count(HostState& state, Clock::time_point now) {
    for (auto& [scope, window] : state.windows) {
      window.answers.push_back(now);
      window.Forget(now);
      const auto available = pendingAvailable_.find(scope);
      if (available == pendingAvailable_.end()) continue;
      const long long serverCount =
          static_cast<long long>(window.limit.requests) - std::max(0, available->second);
      while (static_cast<long long>(window.answers.size()) < serverCount) {
        window.answers.push_back(now);
      }
    }
    pendingAvailable_.clear();
  }

  // A host keeps its entry while it has a place in use or a limit to remember.
  void Drop(const std::string& host) {
    const auto entry = hosts_.find(host);
    if (entry == hosts_.end()) return;
    if (InUse(entry->second, host) == 0 && entry->second.windows.empty()) hosts_.erase(entry);
  }

  std::mutex mutex_;
  std::condition_variable freed_;
  std::map<std::string, HostState> hosts_;
  std::map<std::string, int> answeredInUse_;
  std::map<std::string, int> pendingAvailable_;  // under mutex_, between Announce and Count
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

HostSlot::HostSlot(HostSlot&& other) noexcept
    : host_(std::move(other.host_)), answered_(other.answered_) {
  other.host_.clear();
}

HostSlot::~HostSlot() {
  if (host_.empty()) return;
  if (answered_) {
    ProcessHostSlots().GiveAnswered(host_);
  } else {
    ProcessHostSlots().Give(host_, nullptr);
  }
}

void HostSlot::Answered(const std::vector<RateHeader>& headers) {
  if (host_.empty() || answered_) return;
  answered_ = true;
  ProcessHostSlots().Answer(host_, headers);
}

PacedSlot TakePacedSlot(const std::string& host, const std::atomic<bool>* stop,
                        const std::vector<RateLimit>& documented, const WaitNotice& notice) {
  PacedSlot taken;
  if (stop != nullptr && stop->load()) return taken;
  if (host.empty()) {
    taken.slot.emplace(HostSlot(std::string()));
    return taken;
  }
  if (std::optional<std::string> refused =
          ProcessHostSlots().Take(host, stop, documented, notice)) {
    taken.refusal = std::move(*refused);
    return taken;
  }
  taken.slot.emplace(HostSlot(host));
  return taken;
}

std::optional<HostSlot> TakeHostSlot(const std::string& host, const std::atomic<bool>* stop) {
  PacedSlot taken = TakePacedSlot(host, stop, {}, {});
  return std::move(taken.slot);
}

}  // namespace velmora
