#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// A result as a served page shows it, found with plain string searches for the markers the
// program's parsers look for.
struct ScannedHit {
  std::string link;
  int length = -1;    // -1 in playlists
  std::string title;  // playlists only
};

// Each adds a test failure when a result breaks its format (a time not "mm:ss", another
// result's marker before a result's own time or link, a "#" in a playlist link).
std::vector<ScannedHit> ScanMetaSearchPage(std::string_view page);
std::vector<ScannedHit> ScanTrackIndexPage(std::string_view page);
std::vector<ScannedHit> ScanBlogPlaylist(std::string_view page);
std::vector<ScannedHit> ScanEnginePage(int engine, std::string_view page);

}  // namespace velmora::testing
