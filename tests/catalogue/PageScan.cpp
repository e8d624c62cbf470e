/*
 * Turns a served page back into links, times and titles, so that tests can compare them with the
 * expected hits. ScanEnginePage picks a scanner by engine number, and each scanner walks from
 * marker to marker with plain searches. The two HTML scanners use the next result's marker as a
 * limit, so a broken result cannot borrow its neighbour's data. Broken results add a test failure
 * and are mostly left out, so the returned list can be shorter than the page's.
 */
#include "PageScan.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

constexpr std::string_view kAudioMarker = "alt=\"Audio File\"";
constexpr std::string_view kSecMarker = " sec.<";
constexpr std::string_view kPlaytimeMarker = "Playtime </h4>";
constexpr std::string_view kPlayCall = "Play('";
constexpr size_t npos = std::string_view::npos;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "mm:ss" at the start of text in seconds, or -1 with a failure.
int PlayTime(std::string_view text) {
  // The size is tested first, so the indexes that follow stay inside the text. "04:05" gives (0 *
  // 10 + 4) * 60 + 0 * 10 + 5 = 245.
  if (text.size() < 5 || !IsDigit(text[0]) || !IsDigit(text[1]) || text[2] != ':' ||
      !IsDigit(text[3]) || !IsDigit(text[4])) {
    ADD_FAILURE() << "no mm:ss time at \"" << text.substr(0, 5) << "\"";
    return -1;
  }
  return ((text[0] - '0') * 10 + (text[1] - '0')) * 60 + (text[3] - '0') * 10 + (text[4] - '0');
}

// The page's end stands in for a missing marker, so the last result gets a limit like the others.
size_t NextOrEnd(std::string_view page, std::string_view marker, size_t from) {
  const size_t at = page.find(marker, from);
  return at == npos ? page.size() : at;
}

}  // namespace

std::vector<ScannedHit> ScanMetaSearchPage(std::string_view page) {
  std::vector<ScannedHit> hits;
  for (size_t at = page.find(kAudioMarker); at != npos; at = page.find(kAudioMarker, at + 1)) {
    const size_t next = NextOrEnd(page, kAudioMarker, at + 1);
    const size_t start = page.find("http", at);
    // A find that starts at npos gives npos again, so one missing piece carries through to the
    // check below.
    const size_t quote = page.find('"', start);
    const size_t time = page.find(kSecMarker, quote);
    // The five characters of the time stand right before the " sec.<" marker, so they need room
    // after the closing quote.
    if (start == npos || quote == npos || time == npos || time > next || time < quote + 5) {
      ADD_FAILURE() << "a result without its own link and time at offset " << at;
      continue;
    }
    const std::string_view raw = page.substr(start, quote - start);
    const size_t second = raw.find("http", 1);
    EXPECT_NE(second, npos) << "a direct link: " << raw;
    hits.push_back({std::string(raw.substr(second == npos ? raw.size() : second)),
                    PlayTime(page.substr(time - 5)),
                    {}});
  }
  return hits;
}

std::vector<ScannedHit> ScanTrackIndexPage(std::string_view page) {
  std::vector<ScannedHit> hits;
  for (size_t at = page.find(kPlaytimeMarker); at != npos;
       at = page.find(kPlaytimeMarker, at + 1)) {
    const size_t next = NextOrEnd(page, kPlaytimeMarker, at + 1);
    const size_t play = page.find(kPlayCall, at);
    const size_t start = play == npos ? npos : play + kPlayCall.size();
    // npos is tested before each step because adding to it would wrap round to a small,
    // valid-looking offset.
    const size_t quote = start == npos ? npos : page.find('\'', start);
    // The marker is 14 characters long, one more character follows it, and the time fills offsets
    // 15 to 19, so 20 characters must be there.
    if (at + 20 > page.size() || play == npos || play > next || quote == npos) {
      ADD_FAILURE() << "a result without its own time and Play call at offset " << at;
      continue;
    }
    EXPECT_NE(page[at + 14], '\n') << "the client drops the LF, which moves the time";
    EXPECT_EQ(page.substr(start, 4), "http");
    hits.push_back(
        {std::string(page.substr(start, quote - start)), PlayTime(page.substr(at + 15)), {}});
  }
  return hits;
}

std::vector<ScannedHit> ScanBlogPlaylist(std::string_view page) {
  EXPECT_EQ(page.substr(0, 8), "#EXTM3U\n");
  std::vector<std::string_view> lines;
  // Lines are kept without their LF, and an LF at the very end adds no empty line.
  for (size_t start = 0; start < page.size();) {
    const size_t lf = NextOrEnd(page, "\n", start);
    lines.push_back(page.substr(start, lf - start));
    start = lf + 1;
  }
  std::vector<ScannedHit> hits;
  constexpr std::string_view kInfo = "#EXTINF:-1,";
  for (size_t i = 0; i < lines.size(); ++i) {
    // Link lines fail this test too, so they are passed over when their own turn comes.
    if (lines[i].substr(0, kInfo.size()) != kInfo) continue;
    if (i + 1 >= lines.size()) {
      ADD_FAILURE() << "an entry without a link line";
      break;
    }
    const std::string_view link = lines[i + 1];
    EXPECT_EQ(link.substr(0, 7), "http://");
    EXPECT_EQ(link.find_first_of("#\r"), npos) << link;
    hits.push_back({std::string(link), -1, std::string(lines[i].substr(kInfo.size()))});
  }
  return hits;
}

std::vector<ScannedHit> ScanEnginePage(int engine, std::string_view page) {
  switch (engine) {
    case 0:
      return ScanMetaSearchPage(page);
    case 1:
    case 2:
      return ScanTrackIndexPage(page);
    case 3:
      return ScanBlogPlaylist(page);
    // An unknown number is a failure and not just an empty list, which a test expecting no hits
    // would accept.
    default:
      ADD_FAILURE() << "no engine " << engine;
      return {};
  }
}

}  // namespace velmora::testing
