#pragma once

#include <optional>
#include <string>

#include "engines/DeclaredFile.h"

namespace velmora {

// The record a hit item of the results tree carries.
struct SearchResult {
  int lengthSec = -1;  // -1 when the engine gives no length
  std::string title;   // the hit's label
  std::string url;     // the absolute URL of the MP3 file as found on the page
  int engine = -1;     // the index in the engine table of the engine that found it; -1: none
  // The service gives the link for playing alone: its artist allows no download, so the hit
  // is played and enqueued but never downloaded. Beside engine, in what would be padding.
  bool streamOnly = false;
  std::string fileType{};  // the file type the engine's service declares ("mp3"); "" for none
  // The size and digest the service declares for the file, which its download must match;
  // none when it declares neither.
  std::optional<DeclaredFile> declared{};

  bool operator==(const SearchResult&) const = default;
};

}  // namespace velmora
