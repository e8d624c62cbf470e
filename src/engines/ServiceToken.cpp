/*
 * Obtains bearer tokens over HTTP and keeps them in one store for the whole process.
 * TakeBearerToken answers from the store while the kept token is usable; otherwise RequestToken
 * posts the credentials, the libcurl callbacks collect the body and watch for a stop, and
 * ReadTokenAnswer takes the token and its lifetime from the JSON. The store's mutex is held
 * through all of this, network request included. Failures come back as text beside an empty token.
 */
#include "engines/ServiceToken.h"

#include <curl/curl.h>
#include <simdjson.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "engines/HttpAnswer.h"
#include "engines/WebRequest.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTokenPath[] = "/v1/auth_tokens/token/";
// A token this close to its end is renewed before it is sent, so no request carries one
// that expires on the way.
constexpr std::chrono::seconds kRenewAhead{60};
// A token answer is a few hundred bytes.
constexpr std::size_t kMaxTokenAnswer = 64 * 1024;

// renewAt already has kRenewAhead taken off, and it is on the steady clock, so changing the system
// time does not move it.
struct KeptToken {
  std::string token;
  Clock::time_point renewAt;
};

// The tokens taken, per token address and client id; one token request at a time.
struct TokenStore {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, KeptToken> tokens;
};

// Never destroyed: a worker still asking while the process ends must find it whole.
TokenStore& ProcessTokens() {
  static TokenStore* const store = new TokenStore;
  return *store;
}

struct TokenAnswer {
  std::string body;
  bool tooLarge = false;
  const std::atomic<bool>* stop = nullptr;
};

// Returning a count other than total makes libcurl abort the transfer, which is how an answer past
// the limit ends. Exceptions are caught because they must not pass through libcurl's C code.
std::size_t KeepAnswer(char* data, std::size_t size, std::size_t count, void* answerPtr) {
  auto& answer = *static_cast<TokenAnswer*>(answerPtr);
  const std::size_t total = size * count;
  if (answer.body.size() + total > kMaxTokenAnswer) {
    answer.tooLarge = true;
    return 0;
  }
  try {
    answer.body.append(data, total);
  } catch (...) {
    return 0;
  }
  return total;
}

// A result other than 0 makes libcurl abort the transfer. It is called only because RequestToken
// sets CURLOPT_NOPROGRESS to 0.
int WatchStop(void* answerPtr, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& answer = *static_cast<TokenAnswer*>(answerPtr);
  return answer.stop != nullptr && answer.stop->load() ? 1 : 0;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A form field's value, percent-encoded.
std::string FormValue(CURL* curl, const std::string& value) {
  // Escaping keeps a value inside its field: "a&b" becomes "a%26b" and cannot begin another one.
  char* escaped = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
  if (escaped == nullptr) return {};
  std::string text(escaped);
  curl_free(escaped);
  return text;
}

// The token and its life from the answer's JSON; the failure's words otherwise.
BearerToken ReadTokenAnswer(const std::string& body, std::chrono::seconds& lifetime) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  std::string_view token;
  // Each get returns an error code, 0 for success, and the order matters: root may be read only
  // once the parse has succeeded.
  if (parser.parse(body).get(root) || root["access_token"].get_string().get(token) ||
      token.empty()) {
    return {{}, "the token answer holds no access_token"};
  }
  std::int64_t seconds = 0;
  // A missing, fractional or textual "expires_in" counts as 0, as does a negative one below; the
  // token is still returned.
  if (root["expires_in"].get_int64().get(seconds)) seconds = 0;
  lifetime = std::chrono::seconds(std::max<std::int64_t>(0, seconds));
  return {std::string(token), {}};
}

// SetWebGetOptions runs first so that the options after it override its choices. POSTFIELDSIZE
// comes before COPYPOSTFIELDS, which copies that many bytes and makes the request a POST. lifetime
// is written only when a token was read.
BearerToken RequestToken(const ClientCredentials& credentials, const std::string& tokenUrl,
                         const FetchLimits& limits, const std::atomic<bool>* stop,
                         std::chrono::seconds& lifetime) {
  EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return {{}, "cannot create a libcurl handle"};
  TokenAnswer answer;
  answer.stop = stop;
  const std::string form =
      "grant_type=client_credentials&client_id=" + FormValue(curl.get(), credentials.clientId) +
      "&client_secret=" + FormValue(curl.get(), credentials.clientSecret);
  char errorText[CURL_ERROR_SIZE] = "";
  // The answer is no page: its redirects are not followed, so the secret goes nowhere else.
  if (!SetWebGetOptions(curl.get(), tokenUrl, limits) ||
      !AllOptionsTook({
          curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L),
          curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size())),
          curl_easy_setopt(curl.get(), CURLOPT_COPYPOSTFIELDS, form.c_str()),
          curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs),
          curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &KeepAnswer),
          curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, static_cast<void*>(&answer)),
          curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &WatchStop),
          curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, static_cast<void*>(&answer)),
          curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L),
          curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText),
          curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L),
          curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L),
      })) {
    return {{}, "libcurl refused an option of the token request"};
  }
  const CURLcode code = curl_easy_perform(curl.get());
  // Tested before the result code, since a stop makes the transfer fail and would otherwise be
  // reported as a network failure. A token that arrived just before the stop is dropped too.
  if (stop != nullptr && stop->load()) return {{}, "the search was stopped"};
  if (code != CURLE_OK) {
    return {{},
            "the token request failed: " +
                std::string(errorText[0] != '\0' ? errorText : curl_easy_strerror(code))};
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // A redirect also ends here, because it is not followed.
  if (status != 200) return {{}, "the token request was answered " + HttpStatusText(status)};
  return ReadTokenAnswer(answer.body, lifetime);
}

}  // namespace

// Replaces the path and, by setting them to nullptr, removes the query and fragment, so the rest
// of the API's URL carries over. Any libcurl failure gives an empty string.
std::string TokenUrlOf(const std::string& apiUrl) {
  using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
  const UrlHandle url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, apiUrl.c_str(), 0) != CURLUE_OK) return {};
  if (curl_url_set(url.get(), CURLUPART_PATH, kTokenPath, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return {};
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string made(text);
  curl_free(text);
  return made;
}

BearerToken TakeBearerToken(const ClientCredentials& credentials, const std::string& tokenUrl,
                            const std::string& refused, const FetchLimits& limits,
                            const std::atomic<bool>* stop) {
  TokenStore& store = ProcessTokens();
  // Held until the new token is stored, so callers waiting meanwhile find it in the store instead
  // of each requesting their own.
  std::lock_guard lock(store.mutex);
  const auto key = std::make_pair(tokenUrl, credentials.clientId);
  const auto kept = store.tokens.find(key);
  // An empty refused rules out no kept token, since empty tokens are never stored.
  if (kept != store.tokens.end() && kept->second.token != refused &&
      Clock::now() < kept->second.renewAt) {
    return {kept->second.token, {}};
  }
  std::chrono::seconds lifetime{0};
  BearerToken taken = RequestToken(credentials, tokenUrl, limits, stop, lifetime);
  if (taken.token.empty()) {
    // The kept token was refused or is due for renewal, so it is not offered again. The iterator
    // is still valid because the lock was never released.
    if (kept != store.tokens.end()) store.tokens.erase(kept);
    return taken;
  }
  // With a lifetime of 3600 seconds the token is reused for 3540. With 60 or less renewAt is
  // already reached: this caller still gets the token, but the next call requests a new one.
  store.tokens[key] = KeptToken{taken.token, Clock::now() + lifetime - kRenewAhead};
  return taken;
}

}  // namespace velmora
