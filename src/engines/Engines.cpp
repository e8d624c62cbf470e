#include "engines/Engines.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "engines/HostSlots.h"

namespace velmora {
namespace {

Engine OriginalEngine(std::string configName, std::string optionsLabel, Reader reader,
                      UrlForm resultUrl, HitTitle hitTitle, bool firstRunEnabled) {
  Engine engine;
  engine.configName = std::move(configName);
  engine.optionsLabel = std::move(optionsLabel);
  engine.reader = reader;
  engine.resultUrl = resultUrl;
  engine.hitTitle = hitTitle;
  engine.firstRunEnabled = firstRunEnabled;
  return engine;
}

Engine ServiceEngine(std::string configName, std::string optionsLabel, Reader reader,
                     std::string urlForm) {
  Engine engine;
  engine.configName = std::move(configName);
  engine.optionsLabel = std::move(optionsLabel);
  engine.reader = reader;
  engine.urlForm = std::move(urlForm);
  engine.documentedPace = DocumentedPaceOf(engine.urlForm);
  return engine;
}

using std::chrono::hours;

// Each service's published limits, where its documentation gives figures:
// - Openverse, documentation/api/user/rate_limits.md of its repository ("Anonymous usage is
//   subject to a rate limit of 100 requests per day and, simultaneously, 5 requests per
//   hour"), the defaults of its settings (THROTTLE_ANON_BURST "5/hour",
//   THROTTLE_ANON_SUSTAINED "100/day"); its answers announce the limits in force, which then
//   pace its requests instead;
// - Jamendo, its developer portal's free non-commercial plan: 35,000 requests a month;
// - the Internet Archive asks to be used respectfully and publishes no figure: its requests
//   keep to the two at once every service gets.
struct DocumentedPace {
  const char* host;
  RateLimit limits[2];
};
constexpr DocumentedPace kDocumentedPaces[] = {
    {"api.openverse.org", {{5, hours(1)}, {100, hours(24)}}},
    {"api.jamendo.com", {{35000, hours(24 * 30)}, {}}},
};

}  // namespace

namespace {

std::vector<RateLimit> LimitsOf(const DocumentedPace& pace) {
  std::vector<RateLimit> limits;
  for (const RateLimit& limit : pace.limits) {
    if (limit.requests > 0) limits.push_back(limit);
  }
  return limits;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// The documented service a URL form names when its bytes alone settle it, so that making the
// engine table needs no URL parser (libcurl is then not loaded before the first request): a
// form starting "https://HOST/" or "http://HOST/" names HOST at its default port; one with no
// percent escape before its path in which no documented host's letters appear in any case
// names none.
// nullopt when only the parser can tell.
std::optional<const DocumentedPace*> PaceSettledByBytes(std::string_view urlForm) {
  for (const DocumentedPace& pace : kDocumentedPaces) {
    for (std::string_view scheme : {"https://", "http://"}) {
      const std::string prefix = std::string(scheme) + pace.host + "/";
      if (urlForm.starts_with(prefix)) return &pace;
    }
  }
  const std::size_t authority = urlForm.find("://");
  if (authority == std::string_view::npos) return std::nullopt;
  const std::string_view host =
      urlForm.substr(authority + 3).substr(0, urlForm.substr(authority + 3).find_first_of("/?#"));
  if (host.find('%') != std::string_view::npos) return std::nullopt;
  for (const DocumentedPace& pace : kDocumentedPaces) {
    if (ContainsIgnoringCase(urlForm, pace.host)) return std::nullopt;
  }
  return nullptr;
}

}  // namespace

std::vector<RateLimit> DocumentedPaceOf(const std::string& urlForm) {
  if (const std::optional<const DocumentedPace*> settled = PaceSettledByBytes(urlForm)) {
    return *settled != nullptr ? LimitsOf(**settled) : std::vector<RateLimit>{};
  }
  const std::string key = HostKeyOf(urlForm);
  for (const DocumentedPace& pace : kDocumentedPaces) {
    if (key == std::string(pace.host) + ":443" || key == std::string(pace.host) + ":80")
      return LimitsOf(pace);
  }
  return {};
}

namespace {

// A local static is built on the first call, by one thread even if several arrive together. Later
// assignments to it take no lock.
std::vector<Engine>& ActiveTable() {
  static std::vector<Engine> table = BuiltInEngines();
  return table;
}

}  // namespace

std::vector<Engine> BuiltInEngines() {
  std::vector<Engine> engines{
      OriginalEngine(kMetaSearchDomain, kMetaSearchDomain, Reader::MetaSearch, &MetaSearchUrl,
                     HitTitle::FromLink, false),
      OriginalEngine(kTrackIndexDomain, kTrackIndexDomain, Reader::TrackIndex, &TrackIndexUrl,
                     HitTitle::FromLink, false),
      OriginalEngine(std::string(kTrackIndexDomain) + " -filter",
                     std::string(kTrackIndexDomain) + " (filtered results)", Reader::TrackIndex,
                     &TrackIndexArtistUrl, HitTitle::FromLink, true),
      OriginalEngine(kBlogPlaylistsDomain, kBlogPlaylistsDomain, Reader::BlogPlaylist,
                     &BlogPlaylistsUrl, HitTitle::FromPage, false),
      ServiceEngine("openverse", "Openverse", Reader::Openverse,
                    "https://api.openverse.org/v1/audio/?q={query}&page_size=20"),
      // Audio items and the Live Music Archive's concerts, which are items of their own
      // media type.
      ServiceEngine("archive", "Internet Archive", Reader::Archive,
                    "https://archive.org/advancedsearch.php?q={query}"
                    "%20AND%20mediatype%3A%28audio%20OR%20etree%29"
                    "&fl%5B%5D=identifier&rows=10&output=json"),
  };
  Engine& archive = engines.back();
  archive.itemUrlForm = "https://archive.org/metadata/{identifier}";
  archive.fileUrlForm = "https://archive.org/download/{identifier}/{name}";
  return engines;
}

bool IsOriginalEngine(const Engine& engine) {
  return engine.resultUrl != nullptr && IsPageReader(engine.reader);
}

const std::vector<Engine>& EngineTable() {
  return ActiveTable();
}

// Destroys the old rows: pointers from FindEngine and views from EngineLabel or EngineKey taken
// earlier dangle afterwards.
void SetEngineTable(std::vector<Engine> engines) {
  ActiveTable() = std::move(engines);
}

int EngineCount() {
  return static_cast<int>(EngineTable().size());
}

const Engine* FindEngine(int index) {
  // With the six built-in rows, 5 is the last valid index and 6 gives nullptr. Negatives are
  // refused before the cast, which would turn -1 into a huge offset.
  if (index < 0 || index >= EngineCount()) return nullptr;
  return &EngineTable()[static_cast<std::size_t>(index)];
}

std::string_view EngineLabel(int index) {
  const Engine* engine = FindEngine(index);
  return engine == nullptr ? std::string_view() : std::string_view(engine->optionsLabel);
}

std::string_view EngineKey(int index) {
  const Engine* engine = FindEngine(index);
  return engine == nullptr ? std::string_view() : std::string_view(engine->configName);
}

}  // namespace velmora
