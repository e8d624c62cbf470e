#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::catalogue {

// Requests whose path and query (as sent, after the host) start with prefix are answered
// with status and a short text instead.
struct StatusRule {
  int status = 404;
  std::string prefix;
};

// How a body's end is made known.
enum class BodyLength {
  Announced,  // Content-Length
  Chunked,    // Transfer-Encoding: chunked
  Close,      // neither: the body ends when the connection closes
};

inline constexpr char kDefaultFileRedirectTarget[] = "file:///etc/passwd";

// The server's settings; the defaults answer every request normally. The fault options are
// for tests of the clients.
struct ServerOptions {
  std::string cataloguePath;  // empty: DefaultCataloguePath()
  int port = 0;               // 0: a free port
  int delayMs = 0;            // waited before every response
  // Every body stops after this many bytes and the connection closes, while the headers
  // still announce the full body.
  std::optional<std::uint64_t> cutAfterBytes;
  // When not empty, only requests whose path and query hold one of these texts are cut.
  std::vector<std::string> cutOnly;
  // Waited before the first response on each new connection, as a real service's TCP and
  // TLS handshakes cost a client that opens a connection per request.
  int connectionDelayMs = 0;
  // An HTML comment of this many bytes is added to every HTML result page.
  std::uint64_t padHtmlBytes = 0;
  std::vector<StatusRule> statusRules;  // the first matching rule wins
  // Requests whose path and query start with one of these prefixes are redirected to
  // fileRedirectTarget.
  std::vector<std::string> fileRedirects;
  std::string fileRedirectTarget = kDefaultFileRedirectTarget;
  BodyLength bodyLength = BodyLength::Announced;
  // Each service host answers at most this many requests in any window of this length, as a
  // throttled service does: every answer of a service host announces the limit
  // (X-RateLimit-Limit-anon_burst: the rate as given, "3/second") and what is left of it, and
  // a request over it gets a 429 with a Retry-After of 59 s. Off while requests is 0.
  struct RateLimitRule {
    int requests = 0;
    std::string rate;  // "N/second", "N/minute", ...: N requests a period, as announced
    int windowMs = 0;  // the period's length
  } rateLimit;
  // When set ("ID:SECRET"), the audio search host gives tokens for these credentials at
  // /v1/auth_tokens/token/ (a form-encoded POST of the client-credentials grant) and answers
  // its searches only with "Authorization: Bearer" and a token it gave, each good for
  // tokenUses searches (0: any number), after which it is 401 as an expired one.
  std::string tokenCredentials;
  int tokenUses = 0;
  bool verbose = false;  // request lines to stderr
  // The program ends when the process that started it ends (Linux), so a test that dies
  // leaves no server behind.
  bool stopWithParent = false;
};

// The checked-in catalogue: a copy next to the running program when there is one, else the
// file in the source tree.
std::string DefaultCataloguePath();

enum class ArgsAction { Run, Help, Version, Error };

// The command line (without the program name) into options; on Error, error says why.
ArgsAction ParseServerArgs(const std::vector<std::string>& args, ServerOptions& options,
                           std::string& error);

// The command line that ParseServerArgs turns into options.
std::vector<std::string> FormatServerArgs(const ServerOptions& options);

std::string ServerUsage();
std::string ServerVersion();

}  // namespace velmora::catalogue
