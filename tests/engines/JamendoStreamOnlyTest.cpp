// Which of Jamendo's tracks may be downloaded, read from an answer as the service gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// Two tracks of Jamendo's answers to the API documentation's own client id (their stream
// links end in "from=app-devsite"), as users of the API recorded them: track 1848357 of a
// /v3.0/tracks answer and track 391002 of a /v3.0/users/tracks answer, with the fields
// https://developer.jamendo.com/v3.0/tracks documents (the recorded "u=" of the first left
// out). The second is turned into a track whose artist allows no download as that page says
// answers give one since April 2022: "audiodownload_allowed" false, "audiodownload" empty.
constexpr char kTracksAnswer[] = R"({"headers":{"status":"success","code":0,"error_message":"",
"warnings":"","results_count":2},"results":[
{"id":"1848357","name":"ma\u00f1ana ser\u00e1 tarde","duration":272,"artist_id":"421168",
"artist_name":"fankel","artist_idstr":"fankel","album_name":"ma\u00f1ana ser\u00e1 tarde",
"album_id":"368084","license_ccurl":"http:\/\/creativecommons.org\/licenses\/by-nc-nd\/3.0\/",
"position":1,"releasedate":"2021-04-11",
"album_image":"https:\/\/usercontent.jamendo.com?type=album&id=368084&width=300&trackid=1848357",
"audio":"https:\/\/prod-1.storage.jamendo.com\/?trackid=1848357&format=mp31&from=app-devsite",
"audiodownload":"https:\/\/prod-1.storage.jamendo.com\/download\/track\/1848357\/mp32\/",
"prourl":"","shorturl":"https:\/\/jamen.do\/t\/1848357",
"shareurl":"https:\/\/www.jamendo.com\/track\/1848357",
"image":"https:\/\/usercontent.jamendo.com?type=album&id=368084&width=300&trackid=1848357",
"audiodownload_allowed":true},
{"id":"391002","name":"Balrog Boogie","duration":233,"artist_id":"351716",
"artist_name":"Diablo Swing Orchestra","artist_idstr":"diablo_swing_orchestra",
"album_name":"The Butcher's Ballroom","album_id":"49216",
"license_ccurl":"http:\/\/creativecommons.org\/licenses\/by-nc-nd\/3.0\/","position":2,
"releasedate":"2009-07-23","album_image":"","image":"",
"audio":"https:\/\/prod-1.storage.jamendo.com\/?trackid=391002&format=mp31&from=app-devsite",
"audiodownload":"","prourl":"","shorturl":"https:\/\/jamen.do\/t\/391002",
"shareurl":"https:\/\/www.jamendo.com\/track\/391002","audiodownload_allowed":false}]})";

struct TrackRead {
  std::string link;
  bool streamOnly = false;

  bool operator==(const TrackRead&) const = default;
};

void PrintTo(const TrackRead& read, std::ostream* os) {
  *os << "{\"" << read.link << "\", " << (read.streamOnly ? "stream only" : "downloadable") << "}";
}

std::vector<TrackRead> ReadTracks(std::string_view page) {
  std::vector<TrackRead> reads;
  ReadJamendoPage(page, [&](const Candidate& c) { reads.push_back({c.link, c.streamOnly}); });
  return reads;
}

// The allowed track is its download; the other is its stream, to be played only.
TEST(JamendoStreamOnlyTest, ATrackWhoseArtistAllowsNoDownloadIsStreamOnly) {
  EXPECT_EQ(ReadTracks(kTracksAnswer),
            (std::vector<TrackRead>{
                {"https://prod-1.storage.jamendo.com/download/track/1848357/mp32/", false},
                {"https://prod-1.storage.jamendo.com/?trackid=391002&format=mp31&from=app-devsite",
                 true}}));
}

// Only the JSON value true allows a download: a track read after a stream-only one is judged
// by its own field, whatever form the field takes.
TEST(JamendoStreamOnlyTest, OnlyTrueAllowsADownload) {
  const auto track = [](const std::string& allowed) {
    return std::string(R"({"audio":"https://s.example/?trackid=1&from=app-x",)") +
           R"("audiodownload":"https://d.example/1")" + allowed + "}";
  };
  const std::string page = R"({"results":[)" + track(R"(,"audiodownload_allowed":false)") + "," +
                           track(R"(,"audiodownload_allowed":true)") + "," +
                           track(R"(,"audiodownload_allowed":"true")") + "," + track("") + "," +
                           track(R"(,"audiodownload_allowed":1)") + "]}";
  const TrackRead stream{"https://s.example/?trackid=1&from=app-x", true};
  const TrackRead download{"https://d.example/1", false};
  EXPECT_EQ(ReadTracks(page), (std::vector<TrackRead>{stream, download, stream, stream, stream}));
}

// A track's artist, album, page (shareurl) and licence deed (license_ccurl), as Jamendo wrote
// them.
TEST(JamendoStreamOnlyTest, ATrackCarriesItsArtistAlbumPageAndLicence) {
  std::vector<HitSource> sources;
  ReadJamendoPage(kTracksAnswer, [&](const Candidate& c) { sources.push_back(c.source); });
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].artist, "fankel");
  EXPECT_EQ(sources[0].title,
            "ma\xC3\xB1"
            "ana ser\xC3\xA1 tarde");
  EXPECT_EQ(sources[0].album,
            "ma\xC3\xB1"
            "ana ser\xC3\xA1 tarde");
  EXPECT_EQ(sources[0].page, "https://www.jamendo.com/track/1848357");
  EXPECT_EQ(sources[0].licenseUrl, "http://creativecommons.org/licenses/by-nc-nd/3.0/");
  EXPECT_EQ(sources[1].artist, "Diablo Swing Orchestra");
  EXPECT_EQ(sources[1].album, "The Butcher's Ballroom");
  EXPECT_EQ(sources[1].page, "https://www.jamendo.com/track/391002");
}

}  // namespace
}  // namespace velmora
