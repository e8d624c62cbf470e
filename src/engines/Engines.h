#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engines/EngineDomains.h"
#include "engines/EngineIndex.h"
#include "engines/PageParsers.h"
#include "engines/QueryUrl.h"

namespace velmora {

// Where the title shown for a hit comes from.
enum class HitTitle {
  FromLink,  // the file name at the end of the link: the page gives no title
  FromPage,  // the title the page gives beside the link
};

// Where an engine's on/off switch sits in config.ini.
enum class SwitchPlace {
  // Among the first entries, where every config.ini has kept the four original engines.
  Leading,
  // After every other entry, so the entries older versions wrote keep their places and bytes.
  Trailing,
};

// Everything that differs from one engine to the next: the one list of engines, from which
// config.ini's entries, the first-run switches, the Options dialog's boxes, the fuzzers and
// the catalogue server's hosts are all made.
struct Engine {
  std::string_view configName;    // its on/off entry's name in config.ini (after "(bool)")
  std::string_view optionsLabel;  // the text of its check box in the Options dialog
  UrlForm resultUrl;              // the address of a page of its results
  PageReader readPage;            // takes the candidates out of one fetched page
  HitTitle hitTitle;
  bool firstRunEnabled;  // whether a first run (no config.ini) asks it
  SwitchPlace switchPlace;
};

// The engines in the order of the requests made for each term, which is also the order of
// their boxes in the Options dialog and, within each SwitchPlace, of their entries in
// config.ini. Both TrackIndex engines read the same page layout; they differ in the query
// they send. Adding an engine is one row here (and, for a new page format, its reader).
inline constexpr std::array kEngines{
    Engine{VELMORA_METASEARCH_DOMAIN, VELMORA_METASEARCH_DOMAIN, &MetaSearchUrl,
           &ReadMetaSearchPage, HitTitle::FromLink, false, SwitchPlace::Leading},
    Engine{VELMORA_TRACKINDEX_DOMAIN, VELMORA_TRACKINDEX_DOMAIN, &TrackIndexUrl,
           &ReadTrackIndexPage, HitTitle::FromLink, false, SwitchPlace::Leading},
    Engine{VELMORA_TRACKINDEX_DOMAIN " -filter", VELMORA_TRACKINDEX_DOMAIN " (filtered results)",
           &TrackIndexArtistUrl, &ReadTrackIndexPage, HitTitle::FromLink, true,
           SwitchPlace::Leading},
    Engine{VELMORA_BLOGPLAYLISTS_DOMAIN, VELMORA_BLOGPLAYLISTS_DOMAIN, &BlogPlaylistsUrl,
           &ReadBlogPlaylistPage, HitTitle::FromPage, false, SwitchPlace::Leading},
};

inline constexpr int kEngineCount = static_cast<int>(kEngines.size());

// The names of EngineIndex are the rows of the four original engines.
static_assert(kEngines[MetaSearch].resultUrl == &MetaSearchUrl);
static_assert(kEngines[TrackIndex].resultUrl == &TrackIndexUrl);
static_assert(kEngines[TrackIndexArtist].resultUrl == &TrackIndexArtistUrl);
static_assert(kEngines[BlogPlaylists].resultUrl == &BlogPlaylistsUrl);

// The Options dialog shows the original engines first, and config.ini keeps their switches
// first: no leading switch may follow a trailing one.
constexpr bool LeadingSwitchesComeFirst() {
  bool trailingSeen = false;
  for (const Engine& engine : kEngines) {
    if (engine.switchPlace == SwitchPlace::Trailing) trailingSeen = true;
    if (engine.switchPlace == SwitchPlace::Leading && trailingSeen) return false;
  }
  return true;
}
static_assert(LeadingSwitchesComeFirst());

// The engine at index, or nullptr for an index outside the table (an index that came from
// outside the program, say a fuzzer's byte).
constexpr const Engine* FindEngine(int index) {
  if (index < 0 || index >= kEngineCount) return nullptr;
  return &kEngines[static_cast<std::size_t>(index)];
}

// The Options label and the config.ini name of the engine at index, as a hit's source is
// shown and written; "" for an index outside the table (a hit of no engine).
inline std::string_view EngineLabel(int index) {
  const Engine* engine = FindEngine(index);
  return engine == nullptr ? std::string_view() : engine->optionsLabel;
}
inline std::string_view EngineKey(int index) {
  const Engine* engine = FindEngine(index);
  return engine == nullptr ? std::string_view() : engine->configName;
}

}  // namespace velmora
