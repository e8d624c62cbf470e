// The in-process server through a real libcurl client that uses it as its HTTP proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CatalogueRoutes.h"
#include "EnginePages.h"
#include "Mp3Stream.h"
#include "catalogue/CatalogueHits.h"
#include "catalogue/PageScan.h"
#include "catalogue/ServerTestSupport.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"

namespace velmora::testing {
namespace {

std::vector<int> EnginesFor(const TermCase& c) {
  if (c.artistOnly) return {TrackIndexArtist};
  return {MetaSearch, TrackIndex, BlogPlaylists};
}

TEST_F(CatalogueServerTest, EveryEngineServesTheCataloguesHitsInItsFormat) {
  StartServer();
  for (const TermCase& c : CatalogueTermCases()) {
    for (const int engine : EnginesFor(c)) {
      SCOPED_TRACE("term \"" + c.term + "\", engine " + std::to_string(engine));
      const Fetched fetched = FetchEnginePage(c.term, engine);
      ASSERT_EQ(fetched.code, CURLE_OK) << curl_easy_strerror(fetched.code);
      EXPECT_EQ(fetched.status, 200);
      const auto hits = ScanEnginePage(engine, fetched.body);
      ASSERT_EQ(hits.size(), c.hits.size()) << fetched.body;
      for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].link, kFileUrlStart + c.hits[i].file);
        if (engine == BlogPlaylists) {
          EXPECT_EQ(hits[i].title, c.hits[i].name);
        } else {
          EXPECT_EQ(hits[i].length, c.hits[i].length);
        }
      }
    }
  }
}

TEST_F(CatalogueServerTest, NoMatchGivesEachFormatsPageWithoutAnyResultMarker) {
  StartServer();
  for (int engine = 0; engine <= BlogPlaylists; ++engine) {
    for (const int page : {1, 2}) {
      if (engine == MetaSearch && page == 2) continue;  // its URL has no page number
      SCOPED_TRACE("engine " + std::to_string(engine) + ", page " + std::to_string(page));
      // Page 2 holds no hits, whatever the term.
      const Fetched fetched = FetchEnginePage(page == 1 ? "zzz nothing" : "harbour", engine, page);
      ASSERT_EQ(fetched.code, CURLE_OK);
      EXPECT_EQ(fetched.status, 200);
      if (engine == BlogPlaylists) {
        EXPECT_EQ(fetched.body, "#EXTM3U\n");
        EXPECT_EQ(fetched.Header("Content-Type"), "audio/x-mpegurl");
      } else {
        EXPECT_EQ(fetched.body.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_NE(fetched.body.find("</html>"), std::string::npos);
        EXPECT_EQ(fetched.Header("Content-Type"), "text/html; charset=utf-8");
      }
      for (const char* marker :
           {"alt=\"Audio File\"", " sec.<", "Playtime </h4>", "Play('", "#EXTINF"}) {
        EXPECT_EQ(fetched.body.find(marker), std::string::npos) << marker;
      }
    }
  }
}

// Terms the page could break on are shown escaped, never as markup or markers.
TEST_F(CatalogueServerTest, TheEchoedQueryCannotFormAMarker) {
  StartServer();
  const std::string term = "Playtime </h4> alt=\"Audio File\" Play(' 01:02 sec.<";
  for (const int engine : {MetaSearch, TrackIndex}) {
    const Fetched fetched = FetchEnginePage(term, engine);
    EXPECT_TRUE(ScanEnginePage(engine, fetched.body).empty()) << fetched.body;
    EXPECT_EQ(fetched.body.find(" sec.<"), std::string::npos);
  }
}

// The library decodes the path before routing; a decoded CR or LF must still reach the
// catalogue's routes, where it separates words like a blank.
TEST_F(CatalogueServerTest, LineBreakBytesInATermSeparateWords) {
  StartServer();
  for (const int engine : {MetaSearch, TrackIndex, BlogPlaylists}) {
    const Fetched fetched = FetchEnginePage("harbour\r\nlights", engine);
    EXPECT_EQ(fetched.status, 200) << engine;
    EXPECT_EQ(ScanEnginePage(engine, fetched.body).size(), 2u) << engine;
  }
}

TEST_F(CatalogueServerTest, HostsAndPathsOutsideTheUrlFormsAreRefused) {
  StartServer();
  const struct {
    const char* url;
    long status;
  } cases[] = {
      {"http://nowhere.example/", 502},
      {"http://metasearch.example/info.tavik/search/audio/harbour/1", 502},  // not the www host
      {"http://www.metasearch.example/elsewhere", 404},
      {"http://trackindex.example/find?q=harbour", 404},
      {"http://blogplaylists.example/playlist/search/harbour", 404},
      {"http://files.velmora.example/songs/Nobody%20-%20Nothing.mp3", 404},
      {"http://files.velmora.example/songs/Marlow%20Vance%20-%20Harbour%20Lights.ogg", 404},
  };
  for (const auto& c : cases) {
    const Fetched fetched = CurlGet(c.url);
    EXPECT_EQ(fetched.code, CURLE_OK) << c.url;
    EXPECT_EQ(fetched.status, c.status) << c.url;
    EXPECT_FALSE(fetched.body.empty()) << c.url;
  }
}

TEST_F(CatalogueServerTest, MetaSearchRedirectorLeadsToTheFile) {
  StartServer();
  const std::string file = std::string(kFileUrlStart) + "Marlow%20Vance%20-%20Harbour%20Lights.mp3";
  const Fetched fetched = CurlGet("http://www.metasearch.example/go?u=" + file);
  EXPECT_EQ(fetched.status, 302);
  EXPECT_EQ(fetched.Header("Location"), file);
}

// Without a proxy a client names the host in its Host header and sends just the path.
TEST_F(CatalogueServerTest, DirectRequestsAreRoutedByTheHostHeader) {
  StartServer();
  const std::string origin = "http://127.0.0.1:" + std::to_string(server_->Port());
  const Fetched page = CurlGet(origin + "/search?q=harbour&page=1", true, "trackindex.example");
  EXPECT_EQ(ScanTrackIndexPage(page.body).size(), 4u);
  EXPECT_EQ(CurlGet(origin + "/search?q=harbour", true, "").status, 502);  // host 127.0.0.1
}

TEST_F(CatalogueServerTest, SongFilesAreSilentMp3StreamsOfTheSongsLength) {
  StartServer();
  // A short song, an upper-case ending, a link with a query and a long one.
  for (const char* term : {"station id", "kald", "sawmill", "lantern bearer", "transmission one"}) {
    SCOPED_TRACE(term);
    const auto hits = ScanEnginePage(TrackIndex, FetchEnginePage(term, TrackIndex).body);
    ASSERT_EQ(hits.size(), 1u);
    const Fetched file = CurlGet(hits[0].link);
    ASSERT_EQ(file.code, CURLE_OK);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.Header("Content-Type"), "audio/mpeg");
    EXPECT_EQ(file.Header("Content-Length"), std::to_string(file.body.size()));
    ExpectMp3OfLength(file.body, hits[0].length);
  }
}

// Ranges are not served: the whole file comes with a 200, so a client never gets less than
// it was told.
TEST_F(CatalogueServerTest, RangeRequestsGetTheWholeFile) {
  StartServer();
  const std::string url =
      std::string(kFileUrlStart) + "Deep%20Field%20Radio%20-%20Station%20ID.mp3";
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_RANGE, "100000000-");
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  EXPECT_EQ(status, 200);
  ExpectMp3OfLength(body, 12);
}

// Downloads of any size are tested and measured against streams of an exact byte count.
TEST_F(CatalogueServerTest, SizedFilesAreStreamsOfExactlyTheirByteCount) {
  StartServer();
  const std::string host = "http://" + std::string(catalogue::kFileHost);
  for (std::uint64_t bytes : {0ull, 1ull, 1024ull, 1000003ull}) {
    SCOPED_TRACE(bytes);
    const Fetched file = CurlGet(host + catalogue::SizedFilePath(bytes));
    ASSERT_EQ(file.code, CURLE_OK);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.Header("Content-Length"), std::to_string(bytes));
    ASSERT_EQ(file.body.size(), bytes);
    std::string frames;  // the catalogue's silent stream, cut at the byte count
    while (frames.size() < bytes) frames += catalogue::Mp3BytesAt(frames.size(), bytes);
    EXPECT_TRUE(file.body == frames);
  }
  for (const char* path : {"/sized/.mp3", "/sized/12x.mp3", "/sized/12", "/sized/-1.mp3",
                           "/sized/99999999999999999999.mp3"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(CurlGet(host + path).status, 404);
  }
}

}  // namespace
}  // namespace velmora::testing
