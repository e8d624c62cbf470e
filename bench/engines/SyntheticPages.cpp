/*
 * Writes pages of an exact size in the formats of several engines. PageFormats pairs each format's
 * result writer with the markers found in its text, so a change to a writer's wording must be
 * matched there. SyntheticPage calls the writer for 1, 2, 3 and so on and gives each result an
 * equal slot.
 */
#include "SyntheticPages.h"

#include <algorithm>

#include "engines/EngineIndex.h"
#include "engines/PageParsers.h"

namespace velmora::bench {
namespace {

// Keeps the last two digits of a non-negative value: 7 gives 07, 123 gives 23.
std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// Minutes run from 2 to 7 and seconds from 0 to 59: number 125 gives 07:05.
std::string Time(int number) {
  return TwoDigits(2 + number % 6) + ":" + TwoDigits(number % 60);
}

std::string MetaSearchResult(int number) {
  const std::string n = std::to_string(number);
  return "<tr class=\"r\"><td class=\"i\"><img src=\"/img/note.gif\" width=\"16\" height=\"16\" "
         "alt=\"Audio File\"></td><td class=\"t\"><a "
         "href=\"http://www.metasearch.example/go?rank=" +
         n + "&amp;url=http://files.example/music/Artist%20" + n + "/Song%20Title%20" + n +
         ".mp3\" target=\"_self\">Artist " + n + " - Song Title " + n +
         "</a><br><span class=\"d\">128 kbps, 44.1 kHz, stereo</span></td><td class=\"l\">" +
         Time(number) + " sec.</td></tr>\r";
}

// The same page with its times written without " sec.<": each result then looks for its
// time all the way to the end of the page.
std::string MetaSearchResultWithoutTime(int number) {
  std::string result = MetaSearchResult(number);
  // Both strings are six characters, so the result keeps its length and the page its layout. Were
  // the marker missing, replace would throw on npos.
  result.replace(result.find(" sec.<"), 6, " min.<");
  return result;
}

std::string TrackIndexResult(int number) {
  const std::string n = std::to_string(number);
  return "<div class=\"result\"><h3>Artist " + n + " - Song " + n + "</h3><h4>Playtime </h4>\r" +
         Time(number) +
         "</p><p>Size: 4.2 MB, 128 kbps</p><a href=\"#\" onclick=\"Play('http://files.example/a/"
         "Artist%20" +
         n + "%20-%20Song%20" + n + ".mp3');return false\">Play</a></div>\r";
}

// The only # opens the entry, so a search for the marker # from its link runs on to the next
// entry.
std::string BlogPlaylistEntry(int number) {
  const std::string n = std::to_string(number);
  return "#EXTINF:-1,Artist " + n + " - Song Title " + n +
         "\rhttp://blog.example/2009/05/files/Artist%20" + n + "%20-%20Song%20Title%20" + n +
         ".mp3\r";
}

}  // namespace

// The table is built on the first call and lives until exit, so callers may keep the reference.
const std::vector<PageFormat>& PageFormats() {
  static const std::vector<PageFormat> formats = {
      {"MetaSearch", MetaSearch, &MetaSearchResult, {"alt=\"Audio File\"", "http", "\"", " sec.<"}},
      {"MetaSearchNoTimes",
       MetaSearch,
       &MetaSearchResultWithoutTime,
       {"alt=\"Audio File\"", "http", "\""}},
      {"TrackIndex", TrackIndex, &TrackIndexResult, {"Playtime </h4>", "Play('", "http", "'"}},
      {"BlogPlaylists", BlogPlaylists, &BlogPlaylistEntry, {"#EXTINF:-1,", "http://", "#"}},
  };
  return formats;
}

std::string SyntheticPage(const PageFormat& format, std::size_t size) {
  // With size 1003 and a maximum of 4, short results get slots of 250 bytes, starting at 0, 250,
  // 500 and 750. The last 3 bytes are filled after the loop.
  const std::size_t stride = std::max(size / kMaxCandidatesPerPage, format.result(1).size());
  std::string page;
  page.reserve(size);
  for (int number = 1; number <= kMaxCandidatesPerPage; ++number) {
    const std::string result = format.result(number);
    const std::size_t end = std::min(size, static_cast<std::size_t>(number) * stride);
    // A result that would cross its slot's end stops the loop, so none is cut and the blank count
    // below cannot wrap.
    if (page.size() + result.size() > end) break;
    page += result;
    page.append(end - page.size(), ' ');
  }
  page.append(size - page.size(), ' ');
  return page;
}

}  // namespace velmora::bench
