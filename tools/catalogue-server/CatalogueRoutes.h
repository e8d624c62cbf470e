#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "RequestTarget.h"

namespace velmora::catalogue {

// What the server answers to one request, before any fault option changes it.
struct Reply {
  int status = 200;
  std::string contentType;
  std::string text;            // the body, unless song is set
  const Song* song = nullptr;  // the body is this song's MP3 stream
  // The body is a silent MP3 stream of exactly this many bytes (downloads of any size).
  std::optional<std::uint64_t> streamBytes;
  std::string location;  // the target of a redirect
};

inline constexpr char kHtmlType[] = "text/html; charset=utf-8";
inline constexpr char kPlainTextType[] = "text/plain; charset=utf-8";
inline constexpr char kJsonType[] = "application/json";

Reply TextReply(int status, std::string contentType, std::string text);

// "Not found" with a 404, the answer to every path a host does not serve.
Reply NotFoundReply();

// The song's MP3 stream as the file host serves it: every host that serves a song's file
// answers with this, so the bytes and headers are the same wherever the link points.
Reply SongFileReply(const Song& song);

// The hosts of the engine table's URL forms, each once, in table order.
std::vector<std::string> EngineHosts();

// Each engine's host answers its URL forms from the catalogue in its page format (page 1
// holds every hit, later pages none), each service host its formats (ServiceRoutes.h), the
// file host serves the songs' files and, at SizedFilePath(n), a stream of exactly n bytes;
// other hosts, and an engine's host whose page format the server cannot write, get a 502.
std::string SizedFilePath(std::uint64_t bytes);

Reply AnswerRequest(const Catalogue& catalogue, const RequestTarget& target);

}  // namespace velmora::catalogue
