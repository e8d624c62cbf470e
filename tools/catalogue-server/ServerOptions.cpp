/*
 * Turns a command line into ServerOptions and back, and writes the usage and version texts.
 * ParseServerArgs hands the arguments one by one to ParseOne, which separates flag and value and
 * calls the flag's setter from the ValueFlags table. Problems travel as strings: an empty one
 * means the value was taken, and the first other one ends the parse. FormatServerArgs takes the
 * opposite way, so an option that takes a value has its place in the table, in FormatServerArgs
 * and in the usage text, and the three have to change together.
 */
#include "ServerOptions.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "CatalogueRoutes.h"
#include "EnginePages.h"
#include "ServiceRoutes.h"

namespace velmora::catalogue {
namespace {

// Takes text only when the whole of it is a decimal number in [low, high]; a blank or "+" in front
// or anything behind the digits fails it. On false, value may already be overwritten: "700"
// against 400 to 599 leaves 700 there, so callers must not use it then.
template <typename Number>
bool ParseNumber(const std::string& text, Number low, Number high, Number& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so "80x" parses as 80 and only ptr
  // == end refuses it. A number too large for the type shows up in ec.
  return !text.empty() && ec == std::errc() && ptr == end && value >= low && value <= high;
}

// Splits at the first colon, so the prefix may hold more of them: "404:/search?q=artist:" gives
// status 404 and prefix "/search?q=artist:".
std::string ParseStatusRule(const std::string& text, StatusRule& rule) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), 400, 599, rule.status)) {
    return "--status wants CODE:PREFIX with a CODE from 400 to 599, not \"" + text + "\"";
  }
  rule.prefix = text.substr(colon + 1);
  // The prefix is compared with the request's path and query, hence the leading slash.
  if (rule.prefix.empty() || rule.prefix.front() != '/') {
    return "--status wants a PREFIX starting with \"/\", not \"" + rule.prefix + "\"";
  }
  return {};
}

// Announced has no word here, as it is what holds when the flag is absent. An unknown word leaves
// mode unchanged.
std::string ParseBodyLength(const std::string& text, BodyLength& mode) {
  if (text == "chunked") {
    mode = BodyLength::Chunked;
  } else if (text == "close") {
    mode = BodyLength::Close;
  } else {
    return "--no-content-length wants \"chunked\" or \"close\", not \"" + text + "\"";
  }
  return {};
}

// "N/PERIOD", PERIOD a second, minute, hour or day (its first letter is enough).
std::string ParseRateLimitRule(const std::string& text, ServerOptions::RateLimitRule& rule) {
  // Built before the checks because both ways to fail return the same text.
  const std::string problem =
      "--rate-limit wants N/PERIOD with N from 1 and a PERIOD of second, minute, hour or day, "
      "not \"" +
      text + "\"";
  const size_t slash = text.find('/');
  // Refusing a slash at the very end ("5/") guarantees that the switch below has a character to
  // look at.
  if (slash == std::string::npos || slash + 1 >= text.size() ||
      !ParseNumber(text.substr(0, slash), 1, 1000000, rule.requests)) {
    return problem;
  }
  // Only this letter counts: "3/s" and "3/second" both give a window of 1000 ms.
  switch (text[slash + 1]) {
    case 's':
      rule.windowMs = 1000;
      break;
    case 'm':
      rule.windowMs = 60 * 1000;
      break;
    case 'h':
      rule.windowMs = 60 * 60 * 1000;
      break;
    case 'd':
      // 86400000, which still fits an int of 32 bits.
      rule.windowMs = 24 * 60 * 60 * 1000;
      break;
    default:
      // Zero requests means no limit, so a refused rule does not leave a count without a window.
      rule.requests = 0;
      return problem;
  }
  // Kept as typed, since the response headers announce this text and FormatServerArgs writes it
  // back.
  rule.rate = text;
  return {};
}

using ValueSetter = std::function<std::string(const std::string&, ServerOptions&)>;

// Built on the first call and kept while the program runs, so the iterators ParseOne takes from it
// stay valid. A setter checks its value, stores it and returns an empty string, or returns the
// problem. Given twice, --status, --cut-only and --file-redirect add to their lists; for the other
// flags the last value stands.
const std::map<std::string, ValueSetter>& ValueFlags() {
  static const std::map<std::string, ValueSetter> flags = {
      {"--catalogue",
       [](const std::string& v, ServerOptions& o) {
         o.cataloguePath = v;
         return std::string();
       }},
      {"--port",
       [](const std::string& v, ServerOptions& o) {
         return ParseNumber(v, 0, 65535, o.port) ? std::string()
                                                 : "--port wants a number from 0 to 65535";
       }},
      {"--delay",
       [](const std::string& v, ServerOptions& o) {
         return ParseNumber(v, 0, 600000, o.delayMs)
                    ? std::string()
                    : "--delay wants milliseconds from 0 to 600000";
       }},
      {"--cut-after",
       [](const std::string& v, ServerOptions& o) {
         // Parsed into a local first, so that the optional is set only by a valid number. Zero is
         // a real setting, a cut before the first body byte, and differs from no cut at all.
         std::uint64_t bytes = 0;
         // The type is spelled out because the int 0 and the unsigned UINT64_MAX would give the
         // template two different ones to choose from.
         if (!ParseNumber<std::uint64_t>(v, 0, UINT64_MAX, bytes)) {
           return std::string("--cut-after wants a number of bytes");
         }
         o.cutAfterBytes = bytes;
         return std::string();
       }},
      {"--cut-only",
       [](const std::string& v, ServerOptions& o) {
         // Every path and query contains the empty text, so it would restrict nothing.
         if (v.empty()) return std::string("--cut-only wants a text");
         o.cutOnly.push_back(v);
         return std::string();
       }},
      {"--connection-delay",
       [](const std::string& v, ServerOptions& o) {
         return ParseNumber(v, 0, 600000, o.connectionDelayMs)
                    ? std::string()
                    : "--connection-delay wants milliseconds from 0 to 600000";
       }},
      {"--pad-html",
       [](const std::string& v, ServerOptions& o) {
         // 1 << 26 is the 67108864 of the message, 64 MiB.
         return ParseNumber<std::uint64_t>(v, 0, std::uint64_t{1} << 26, o.padHtmlBytes)
                    ? std::string()
                    : "--pad-html wants a number of bytes up to 67108864";
       }},
      {"--status",
       [](const std::string& v, ServerOptions& o) {
         // A rule of its own, so a half-filled one never reaches the list.
         StatusRule rule;
         std::string problem = ParseStatusRule(v, rule);
         if (problem.empty()) o.statusRules.push_back(rule);
         return problem;
       }},
      {"--file-redirect",
       [](const std::string& v, ServerOptions& o) {
         if (v.empty() || v.front() != '/') {
           return "--file-redirect wants a PREFIX starting with \"/\", not \"" + v + "\"";
         }
         o.fileRedirects.push_back(v);
         return std::string();
       }},
      {"--file-redirect-to",
       [](const std::string& v, ServerOptions& o) {
         o.fileRedirectTarget = v;
         return std::string();
       }},
      {"--rate-limit",
       [](const std::string& v, ServerOptions& o) { return ParseRateLimitRule(v, o.rateLimit); }},
      {"--token",
       [](const std::string& v, ServerOptions& o) {
         // Both sides of the first colon must hold at least one character; "id:" and ":secret" are
         // refused. The secret itself may contain colons, as the text is stored whole.
         const size_t colon = v.find(':');
         if (colon == std::string::npos || colon == 0 || colon + 1 >= v.size()) {
           return std::string("--token wants CLIENT_ID:CLIENT_SECRET");
         }
         o.tokenCredentials = v;
         return std::string();
       }},
      {"--token-uses",
       [](const std::string& v, ServerOptions& o) {
         return ParseNumber(v, 0, 1000000, o.tokenUses) ? std::string()
                                                        : "--token-uses wants a number";
       }},
      {"--no-content-length",
       [](const std::string& v, ServerOptions& o) { return ParseBodyLength(v, o.bodyLength); }},
  };
  return flags;
}

// One argument at args[i] (advancing i past a separate value); empty on success.
std::string ParseOne(const std::vector<std::string>& args, size_t& i, ServerOptions& options) {
  // A copy, because the value is cut off it below while args[i] stays whole for the error message.
  std::string flag = args[i];
  std::optional<std::string> value;
  // "--port=80" becomes flag "--port" and value "80". Only the first "=" splits, so
  // "--status=404:/search?q=a" keeps the one in its prefix.
  if (const size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
    value = flag.substr(eq + 1);
    flag.resize(eq);
  }
  // The two switches take no value: "--verbose=1" falls through to the table, which does not have
  // it, and ends as an unknown option.
  if (flag == "--verbose" && !value) {
    options.verbose = true;
    return {};
  }
  if (flag == "--stop-with-parent" && !value) {
    options.stopWithParent = true;
    return {};
  }
  const auto it = ValueFlags().find(flag);
  if (it == ValueFlags().end()) return "unknown option \"" + args[i] + "\"";
  // Tests whether there is a value, not whether it is empty: "--catalogue=" carries an empty one
  // and does not swallow the next argument.
  if (!value) {
    if (i + 1 >= args.size()) return flag + " wants a value";
    // Moves the caller's index onto the value, so its loop goes on behind it. The value is taken
    // as it stands, even when it starts with "--".
    value = args[++i];
  }
  return it->second(*value, options);
}

// "host, host, host": the engine hosts as the usage lists them.
std::string JoinedEngineHosts() {
  std::string text;
  for (const std::string& host : EngineHosts()) {
    if (!text.empty()) text += ", ";
    text += host;
  }
  return text;
}

}  // namespace

std::string DefaultCataloguePath() {
  std::error_code ec;
  // The link leads to the running program's file, whatever the working directory is. With ec
  // passed in, a failure does not throw but ends in the fallback path.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto besideProgram = self.parent_path() / "catalogue.tsv";
    if (std::filesystem::is_regular_file(besideProgram, ec)) return besideProgram.string();
  }
  return VELMORA_CATALOGUE_SOURCE_FILE;
}

// On Error, options may already hold the settings of the arguments before the bad one, so the
// caller should not run with them.
ArgsAction ParseServerArgs(const std::vector<std::string>& args, ServerOptions& options,
                           std::string& error) {
  // Looked for before anything is parsed, so help and version work beside a wrong option too; the
  // first of them wins.
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") return ArgsAction::Help;
    if (arg == "--version") return ArgsAction::Version;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    error = ParseOne(args, i, options);
    if (!error.empty()) return ArgsAction::Error;
  }
  // A restriction of a cut that is never made would be a fault option that does nothing.
  if (!options.cutOnly.empty() && !options.cutAfterBytes) {
    // Checked after the loop, so the two flags may come in either order.
    error = "--cut-only needs --cut-after";
    return ArgsAction::Error;
  }
  return ArgsAction::Run;
}

// Leaves out what stands at its default, except the port. Flag and value are separate arguments,
// so a value needs no quoting and may contain "=".
std::vector<std::string> FormatServerArgs(const ServerOptions& options) {
  std::vector<std::string> args;
  if (!options.cataloguePath.empty())
    args.insert(args.end(), {"--catalogue", options.cataloguePath});
  args.insert(args.end(), {"--port", std::to_string(options.port)});
  if (options.delayMs > 0) args.insert(args.end(), {"--delay", std::to_string(options.delayMs)});
  // Asks whether the optional is set, not whether it is above zero, or a cut after 0 bytes would
  // get lost.
  if (options.cutAfterBytes) {
    args.insert(args.end(), {"--cut-after", std::to_string(*options.cutAfterBytes)});
  }
  for (const auto& text : options.cutOnly) args.insert(args.end(), {"--cut-only", text});
  if (options.connectionDelayMs > 0) {
    args.insert(args.end(), {"--connection-delay", std::to_string(options.connectionDelayMs)});
  }
  if (options.padHtmlBytes > 0) {
    args.insert(args.end(), {"--pad-html", std::to_string(options.padHtmlBytes)});
  }
  // In list order, because the first matching rule wins.
  for (const auto& rule : options.statusRules) {
    args.insert(args.end(), {"--status", std::to_string(rule.status) + ":" + rule.prefix});
  }
  for (const auto& prefix : options.fileRedirects) {
    args.insert(args.end(), {"--file-redirect", prefix});
  }
  if (options.fileRedirectTarget != kDefaultFileRedirectTarget) {
    args.insert(args.end(), {"--file-redirect-to", options.fileRedirectTarget});
  }
  if (options.bodyLength != BodyLength::Announced) {
    args.insert(args.end(), {"--no-content-length",
                             options.bodyLength == BodyLength::Chunked ? "chunked" : "close"});
  }
  // Only the text is written; parsing "3/second" again yields both the count and the window. Code
  // that fills the rule by hand must therefore keep rate in agreement with the other two.
  if (options.rateLimit.requests > 0)
    args.insert(args.end(), {"--rate-limit", options.rateLimit.rate});
  if (!options.tokenCredentials.empty()) {
    args.insert(args.end(), {"--token", options.tokenCredentials});
  }
  if (options.tokenUses > 0)
    args.insert(args.end(), {"--token-uses", std::to_string(options.tokenUses)});
  if (options.verbose) args.emplace_back("--verbose");
  if (options.stopWithParent) args.emplace_back("--stop-with-parent");
  return args;
}

// The host lists come from JoinedEngineHosts and ServiceUsage and follow their sources. The ranges
// and defaults are plain text here, such as 400..599 or 64 MiB, and have to be changed together
// with the setters' checks.
std::string ServerUsage() {
  return std::string(
             "Usage: velmora-catalogue-server [OPTION]...\n"
             "Answers the search engines' URLs and serves the hits' MP3 files from a catalogue "
             "of\nsongs, as the HTTP proxy of its clients (http_proxy=http://127.0.0.1:PORT), on\n"
             "127.0.0.1. Prints the port on its first line; SIGTERM or SIGINT stops it.\n"
             "Engine hosts: ") +
         JoinedEngineHosts() + ";\nthe songs' files: " + kFileHost +
         ", which also serves a silent stream of\nexactly N bytes at /sized/N.mp3.\n"
         "Service hosts, answering from the same catalogue with the same term matching\n"
         "(QUERY percent-encoded):\n" +
         ServiceUsage() +
         "\n"
         "  --catalogue FILE          songs to serve (default: the checked-in catalogue.tsv)\n"
         "  --port N                  port to listen on (default 0: a free port)\n"
         "  --verbose                 print each request to stderr\n"
         "  --stop-with-parent        end when the process that started it ends\n"
         "  --help                    show this help\n"
         "  --version                 show the version\n"
         "\n"
         "Faults, for tests of the clients (PREFIX is matched against the path and query as\n"
         "sent, such as /search?q=artist:):\n"
         "  --delay MS                wait MS milliseconds before every response\n"
         "  --cut-after N             close the connection after N body bytes, while\n"
         "                            Content-Length announces the whole body\n"
         "  --cut-only TEXT           with --cut-after: cut only requests whose path and\n"
         "                            query hold TEXT; repeatable\n"
         "  --connection-delay MS     wait MS milliseconds before the first response on\n"
         "                            each new connection\n"
         "  --pad-html N              add an N-byte comment (up to 64 MiB) to every HTML\n"
         "                            result page\n"
         "  --status CODE:PREFIX      answer CODE (400..599) to matching requests; repeatable\n"
         "  --file-redirect PREFIX    redirect matching requests to a file:// URL; repeatable\n"
         "  --file-redirect-to URL    where they are redirected (default file:///etc/passwd)\n"
         "  --no-content-length MODE  send bodies \"chunked\" or ended by \"close\"\n"
         "  --rate-limit N/PERIOD     let each service host answer N requests a PERIOD\n"
         "                            (second, minute, hour, day), announced in\n"
         "                            X-RateLimit- headers; beyond it a 429 with\n"
         "                            Retry-After: 59\n"
         "  --token ID:SECRET         give tokens for these credentials at the audio\n"
         "                            search's /v1/auth_tokens/token/ and answer its\n"
         "                            searches only with one of them as a Bearer\n"
         "  --token-uses N            each token is good for N searches, then 401\n";
}

// Starts from a std::string so that + joins text even when VELMORA_VERSION is a plain literal.
std::string ServerVersion() {
  return std::string("velmora-catalogue-server ") + VELMORA_VERSION;
}

}  // namespace velmora::catalogue
