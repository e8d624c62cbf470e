// The fault options, seen by a real libcurl client.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "catalogue/CatalogueHits.h"
#include "catalogue/PageScan.h"
#include "catalogue/ServerTestSupport.h"
#include "engines/EngineIndex.h"

namespace velmora::testing {
namespace {

using catalogue::BodyLength;
using catalogue::ServerOptions;
using Clock = std::chrono::steady_clock;

const std::string kStationId =
    std::string(kFileUrlStart) + "Deep%20Field%20Radio%20-%20Station%20ID.mp3";  // 12 s

TEST_F(CatalogueServerTest, DelayHoldsBackTheResponse) {
  ServerOptions options;
  options.delayMs = 300;
  StartServer(options);
  // Taken after the server has started, so only the request is timed. There is no upper limit, as
  // a busy machine may take longer than the 300 ms.
  const auto start = Clock::now();
  const Fetched fetched = FetchEnginePage("harbour", TrackIndex);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(ScanTrackIndexPage(fetched.body).size(), 4u);
}

TEST_F(CatalogueServerTest, StopEndsAWaitingDelay) {
  ServerOptions options;
  // Twice the 60 seconds allowed below, so the test can pass only if Stop breaks off the wait
  // rather than sitting it out.
  options.delayMs = 120000;
  StartServer(options);
  // The fetch blocks until it is answered or cut off, so it runs on its own thread and leaves this
  // one free to call Stop.
  auto request = std::async(std::launch::async, [] { return FetchEnginePage("harbour", 1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the request is waiting
  const auto start = Clock::now();
  server_->Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  // Waits for the client thread to finish. Its result is not checked, since a stopped server owes
  // no complete answer.
  request.get();
}

// The headers announce the whole body, the connection closes after N bytes of it.
TEST_F(CatalogueServerTest, CutAfterEndsTheBodyEarlyForAnyMode) {
  const struct {
    BodyLength mode;
    const char* url;
    // Counts body bytes only: with 0 the headers still arrive, but nothing after them.
    std::uint64_t cut;
  } cases[] = {
      {BodyLength::Announced, "http://trackindex.example/search?q=harbour", 100},
      {BodyLength::Announced, kStationId.c_str(), 0},
      {BodyLength::Announced, kStationId.c_str(), 20000},  // past the server's first pieces
      {BodyLength::Chunked, kStationId.c_str(), 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " cut after " + std::to_string(c.cut));
    ServerOptions options;
    options.cutAfterBytes = c.cut;
    options.bodyLength = c.mode;
    StartServer(options);
    const Fetched fetched = CurlGet(c.url);
    // libcurl reports a partial file when the connection closes before the announced length or the
    // last chunk, and a receive error when the connection is reset. Either can be how the cut
    // looks to the client.
    EXPECT_TRUE(fetched.code == CURLE_PARTIAL_FILE || fetched.code == CURLE_RECV_ERROR)
        << curl_easy_strerror(fetched.code);
    EXPECT_EQ(fetched.body.size(), c.cut);
    // Only this mode sends a Content-Length. It must exceed the cut, which proves that the header
    // describes the full body and not the shortened one.
    if (c.mode == BodyLength::Announced) {
      EXPECT_GT(std::stoull(fetched.Header("Content-Length")), c.cut);
    }
  }
}

TEST_F(CatalogueServerTest, CutAfterTheWholeBodyChangesNothing) {
  ServerOptions options;
  // Far more than the 12-second file holds, so the limit is never reached and the transfer ends
  // normally.
  options.cutAfterBytes = 1000000;
  StartServer(options);
  const Fetched fetched = CurlGet(kStationId);
  EXPECT_EQ(fetched.code, CURLE_OK);
  ExpectMp3OfLength(fetched.body, 12);
}

TEST_F(CatalogueServerTest, StatusRulesAnswerMatchingPathsOnly) {
  ServerOptions options;
  options.statusRules = {{404, "/search?q=artist:"}, {500, "/playlist/"}, {503, "/songs/Deep"}};
  StartServer(options);
  const struct {
    std::string url;
    long status;
  } cases[] = {
      {EngineQueryUrl("harbour", TrackIndexArtist, 1), 404},
      {EngineQueryUrl("harbour", TrackIndex, 1), 200},
      {EngineQueryUrl("harbour", BlogPlaylists, 1), 500},
      {EngineQueryUrl("harbour", MetaSearch, 1), 200},
      {kStationId, 503},
      {std::string(kFileUrlStart) + "Marlow%20Vance%20-%20Harbour%20Lights.mp3", 200},
  };
  for (const auto& c : cases) {
    const Fetched fetched = CurlGet(c.url);
    EXPECT_EQ(fetched.code, CURLE_OK) << c.url;
    EXPECT_EQ(fetched.status, c.status) << c.url;
  }
}

TEST_F(CatalogueServerTest, BodiesWithoutContentLengthArriveWhole) {
  for (const BodyLength mode : {BodyLength::Chunked, BodyLength::Close}) {
    SCOPED_TRACE(mode == BodyLength::Chunked ? "chunked" : "close");
    ServerOptions options;
    options.bodyLength = mode;
    StartServer(options);
    const Fetched page = FetchEnginePage("harbour", MetaSearch);
    EXPECT_EQ(page.code, CURLE_OK);
    EXPECT_FALSE(page.HasHeader("content-length:"));
    // Checks both modes at once: the header must be there when chunked and absent when the body
    // ends by closing.
    EXPECT_EQ(page.HasHeader("transfer-encoding: chunked"), mode == BodyLength::Chunked);
    // With neither a length nor chunks, the end of the connection is the only mark of the body's
    // end.
    if (mode == BodyLength::Close) {
      EXPECT_EQ(page.Header("Connection"), "close");
    }
    EXPECT_EQ(ScanMetaSearchPage(page.body).size(), 4u);
    const Fetched file = CurlGet(kStationId);
    EXPECT_EQ(file.code, CURLE_OK);
    EXPECT_FALSE(file.HasHeader("content-length:"));
    ExpectMp3OfLength(file.body, 12);
  }
}

TEST_F(CatalogueServerTest, FileRedirectSendsMatchingPathsToAFileUrl) {
  for (const std::string& target :
       {std::string(), std::string("file:///tmp/velmora-nothing.txt")}) {
    ServerOptions options;
    options.fileRedirects = {"/songs/"};
    // An empty target leaves the option at its default, which is the first of the two locations
    // expected below.
    if (!target.empty()) options.fileRedirectTarget = target;
    StartServer(options);
    const Fetched file = CurlGet(kStationId);
    // A status of 302 shows that CurlGet stops at the redirect and does not follow it to the file
    // URL.
    EXPECT_EQ(file.status, 302);
    EXPECT_EQ(file.Header("Location"), target.empty() ? "file:///etc/passwd" : target);
    // The playlist page lies outside "/songs/", so it is answered as usual.
    EXPECT_EQ(FetchEnginePage("harbour", BlogPlaylists).status, 200);
  }
}

}  // namespace
}  // namespace velmora::testing
