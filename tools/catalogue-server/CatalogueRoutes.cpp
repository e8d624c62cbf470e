#include "CatalogueRoutes.h"

#include <algorithm>
#include <string_view>

#include "EnginePages.h"
#include "ServiceRoutes.h"
#include "UrlText.h"
#include "engines/Engines.h"

namespace velmora::catalogue {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text up to the next "/" (all of it when there is none); text keeps what follows.
std::string_view TakeSegment(std::string_view& text) {
  // What is left keeps its leading slash, so the caller can test for the next fixed part:
  // "red/m3u/1/today.m3u" gives "red" and leaves "/m3u/1/today.m3u".
  const size_t slash = text.find('/');
  const std::string_view segment = text.substr(0, slash);
  text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  return segment;
}

// "/info.tavik/search/audio/" + Q + "/1/128/...": the query is the segment after "audio/";
// "/go?u=URL" is the service's redirector that the result links go through.
Reply AnswerMetaSearch(const Catalogue& catalogue, const RequestTarget& target) {
  constexpr std::string_view kSearch = "/info.tavik/search/audio/";
  std::string_view rest = target.path;
  if (StartsWith(rest, kSearch)) {
    rest.remove_prefix(kSearch.size());
    const std::string query = DecodeQueryText(TakeSegment(rest));
    return TextReply(200, kHtmlType, MetaSearchPage(query, catalogue.Find(query, false)));
  }
  bool found = false;
  const std::string url = QueryValue(target.query, "u", found);
  // Only a URL that starts with "http" is redirected to; a missing or other "u" falls through to
  // the 404.
  if (target.path == "/go" && found && StartsWith(url, "http")) {
    Reply reply = TextReply(302, kPlainTextType, "Moved\n");
    reply.location = url;
    return reply;
  }
  return NotFoundReply();
}

// "/search?q=Q&dur=60&pp=50&page=P", where Q may start with "artist:" to search artists
// only.
Reply AnswerTrackIndex(const Catalogue& catalogue, const RequestTarget& target) {
  if (target.path != "/search") return NotFoundReply();
  bool found = false;
  const std::string q = QueryValue(target.query, "q", found);
  std::string_view raw = q;
  constexpr std::string_view kArtist = "artist:";
  // The prefix is taken off for the search alone; the page below is given the query as sent, with
  // "artist:" in it.
  const bool artistOnly = StartsWith(raw, kArtist);
  if (artistOnly) raw.remove_prefix(kArtist.size());
  const std::string query = DecodeQueryText(raw);
  const std::string page = QueryValue(target.query, "page", found);
  // The flag now tells about "page", as the call above set it anew. A request without a page
  // counts as the first.
  const bool firstPage = !found || page == "1";
  // The first page carries every hit, so later ones are empty. They still answer 200, so a reader
  // that goes on simply finds no more songs.
  const auto hits = firstPage ? catalogue.Find(query, artistOnly) : std::vector<const Song*>();
  return TextReply(200, kHtmlType, TrackIndexPage(DecodeQueryText(q), hits));
}

// "/playlist/search/" + Q + "/m3u/" + P + "/today.m3u".
Reply AnswerBlogPlaylists(const Catalogue& catalogue, const RequestTarget& target) {
  constexpr std::string_view kSearch = "/playlist/search/";
  std::string_view rest = target.path;
  if (!StartsWith(rest, kSearch)) return NotFoundReply();
  rest.remove_prefix(kSearch.size());
  const std::string query = DecodeQueryText(TakeSegment(rest));
  constexpr std::string_view kM3u = "/m3u/";
  if (!StartsWith(rest, kM3u)) return NotFoundReply();
  rest.remove_prefix(kM3u.size());
  // The page is compared as text, so "01" is not the first page. The file name after it is not
  // checked.
  const bool firstPage = TakeSegment(rest) == "1";
  const auto hits = firstPage ? catalogue.Find(query, false) : std::vector<const Song*>();
  return TextReply(200, "audio/x-mpegurl", BlogPlaylist(hits));
}

constexpr std::string_view kSizedPrefix = "/sized/";
constexpr std::string_view kSizedSuffix = ".mp3";
// Nineteen decimal digits always fit in 64 bits.
constexpr std::size_t kMaxSizeDigits = 19;

// "/sized/" + decimal digits + ".mp3"; nothing for anything else.
std::optional<std::uint64_t> SizedFileBytes(std::string_view path) {
  // The length test keeps prefix and suffix from overlapping and the count of digits below from
  // wrapping around. "/sized/.mp3" passes it and is refused afterwards for having no digits.
  if (!StartsWith(path, kSizedPrefix) || path.size() < kSizedPrefix.size() + kSizedSuffix.size())
    return std::nullopt;
  if (path.substr(path.size() - kSizedSuffix.size()) != kSizedSuffix) return std::nullopt;
  const std::string_view digits =
      path.substr(kSizedPrefix.size(), path.size() - kSizedPrefix.size() - kSizedSuffix.size());
  if (digits.empty() || digits.size() > kMaxSizeDigits) return std::nullopt;
  std::uint64_t bytes = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // "120" builds up as 1, 12, 120. Leading zeros are accepted, so "007" is 7.
    bytes = bytes * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return bytes;
}

Reply AnswerFileHost(const Catalogue& catalogue, const RequestTarget& target) {
  // Sized files come first, so a path of that form never reaches the catalogue. Such a reply
  // carries only a byte count, with no song behind it.
  if (const auto bytes = SizedFileBytes(target.path)) {
    Reply reply;
    reply.contentType = "audio/mpeg";
    reply.streamBytes = *bytes;
    return reply;
  }
  const Song* song = catalogue.FindFile(DecodePercent(target.path));
  return song == nullptr ? NotFoundReply() : SongFileReply(*song);
}

using Answer = Reply (*)(const Catalogue&, const RequestTarget&);

// How the server answers each page format, by the reader that reads it.
struct FormatAnswer {
  Reader reader;
  Answer answer;
};

// An engine whose reader has no row here gets no answer from EngineAnswer, and its host goes on to
// the later steps of AnswerRequest.
constexpr FormatAnswer kFormatAnswers[] = {
    {Reader::MetaSearch, &AnswerMetaSearch},
    {Reader::TrackIndex, &AnswerTrackIndex},
    {Reader::BlogPlaylist, &AnswerBlogPlaylists},
};

// Every page reader of the engines' reader table has its answer here (the service readers
// have theirs in ServiceRoutes.cpp), so an engine of a new format is never left unanswered.
constexpr bool EveryPageReaderAnswered() {
  for (const ReaderRow& row : kReaders) {
    if (IsServiceReader(row)) continue;
    bool answered = false;
    for (const FormatAnswer& format : kFormatAnswers)
      answered = answered || format.reader == row.reader;
    if (!answered) return false;
  }
  return true;
}
static_assert(EveryPageReaderAnswered(),
              "a page reader of kReaders has no answer in kFormatAnswers");

// The built-in engines whose hosts the server plays: those whose URLs are made in code. Made
// once, before the server's threads ask.
const std::vector<Engine>& OriginalEngines() {
  static const std::vector<Engine> engines = [] {
    std::vector<Engine> builtIn = BuiltInEngines();
    std::erase_if(builtIn, [](const Engine& engine) { return !IsOriginalEngine(engine); });
    return builtIn;
  }();
  return engines;
}

// The host is read from a real result URL, made for a dummy query and page 1, so it follows the
// engine's own code and is not listed a second time here.
std::string EngineHost(const Engine& engine) {
  std::string url;
  engine.resultUrl(url, "q", 1);
  return ParseRequestTarget(url, "").host;
}

// The answer for an engine's host: its page format's, when the server knows that format.
Answer EngineAnswer(std::string_view host) {
  for (const Engine& engine : OriginalEngines()) {
    // The search goes on after an engine with this host but an unknown format, so another engine
    // on the same host can still give the answer.
    if (EngineHost(engine) != host) continue;
    for (const FormatAnswer& format : kFormatAnswers) {
      if (format.reader == engine.reader) return format.answer;
    }
  }
  return nullptr;
}

}  // namespace

Reply TextReply(int status, std::string contentType, std::string text) {
  Reply reply;
  reply.status = status;
  reply.contentType = std::move(contentType);
  reply.text = std::move(text);
  return reply;
}

Reply NotFoundReply() {
  return TextReply(404, kPlainTextType, "Not found\n");
}

Reply SongFileReply(const Song& song) {
  Reply reply;
  reply.contentType = "audio/mpeg";
  reply.song = &song;
  return reply;
}

// Writes the path that SizedFileBytes reads back, which holds for sizes of up to 19 digits.
std::string SizedFilePath(std::uint64_t bytes) {
  return std::string(kSizedPrefix) + std::to_string(bytes) + std::string(kSizedSuffix);
}

std::vector<std::string> EngineHosts() {
  std::vector<std::string> hosts;
  for (const Engine& engine : OriginalEngines()) {
    std::string host = EngineHost(engine);
    // Engines may share a host, which is listed once, at the place of the first of them.
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
  }
  return hosts;
}

Reply AnswerRequest(const Catalogue& catalogue, const RequestTarget& target) {
  if (const Answer answer = EngineAnswer(target.host)) return answer(catalogue, target);
  // The services answer with an optional: an empty one means the request is not theirs and the
  // next host is tried.
  if (auto reply = AnswerServiceRequest(catalogue, target)) return std::move(*reply);
  if (target.host == kFileHost) return AnswerFileHost(catalogue, target);
  // An empty host is the client's mistake and gets 400, while a named but unknown one gets 502, as
  // from a proxy that cannot reach it.
  if (target.host.empty()) return TextReply(400, kPlainTextType, "The request names no host\n");
  return TextReply(502, kPlainTextType, "Unknown host: " + target.host + "\n");
}

}  // namespace velmora::catalogue
