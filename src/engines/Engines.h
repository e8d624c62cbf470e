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

// Everything that differs from one engine to the next.
struct Engine {
  std::string_view configName;    // its on/off entry's name in config.ini (after "(bool)")
  std::string_view optionsLabel;  // the text of its check box in the Options dialog
  UrlForm resultUrl;              // the address of a page of its results
  PageReader readPage;            // takes the candidates out of one fetched page
  HitTitle hitTitle;
};

// The engines in EngineIndex order, which is also the order of their entries in config.ini,
// of their boxes in the Options dialog and of the requests made for each term. Both
// TrackIndex engines read the same page layout; they differ in the query they send.
inline constexpr std::array<Engine, kEngineCount> kEngines{{
    {VELMORA_METASEARCH_DOMAIN, VELMORA_METASEARCH_DOMAIN, &MetaSearchUrl, &ReadMetaSearchPage,
     HitTitle::FromLink},
    {VELMORA_TRACKINDEX_DOMAIN, VELMORA_TRACKINDEX_DOMAIN, &TrackIndexUrl, &ReadTrackIndexPage,
     HitTitle::FromLink},
    {VELMORA_TRACKINDEX_DOMAIN " -filter", VELMORA_TRACKINDEX_DOMAIN " (filtered results)",
     &TrackIndexArtistUrl, &ReadTrackIndexPage, HitTitle::FromLink},
    {VELMORA_BLOGPLAYLISTS_DOMAIN, VELMORA_BLOGPLAYLISTS_DOMAIN, &BlogPlaylistsUrl,
     &ReadBlogPlaylistPage, HitTitle::FromPage},
}};

// The engine at index, or nullptr for an index outside 0..3 (an index that came from
// outside the program, say a fuzzer's byte).
constexpr const Engine* FindEngine(int index) {
  if (index < 0 || index >= kEngineCount) return nullptr;
  return &kEngines[static_cast<std::size_t>(index)];
}

}  // namespace velmora
