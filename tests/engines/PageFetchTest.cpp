#include "engines/PageFetch.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/EngineDomains.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"
#include "engines/QueryUrl.h"
#include "support/CurlEnvironment.h"
#include "support/EngineUrls.h"
#include "support/LoopbackProxy.h"
#include "support/RawResponseServer.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using velmora::testing::EngineQueryUrl;
using velmora::testing::LoopbackProxy;
using velmora::testing::SeenRequest;

// The engines are reached only by their fixed host names, so the tests reach them the way a
// user behind a proxy would: http_proxy points libcurl at the loopback server.
void UseProxy(const std::string& url) {
  for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  setenv("http_proxy", url.c_str(), 1);
}

// The page of an original engine for a query text, asked as AskEngine asks it: the engine's
// own URL, plainly, its LF bytes removed.
bool FetchEnginePage(PageFetcher& fetcher, const std::string& query, std::string& page,
                     int engine) {
  return fetcher.FetchUrl(EngineQueryUrl(query, engine), page, LineFeeds::Remove, Manners::Plain);
}

// One request with a fetcher of its own, on a connection of its own.
bool FetchOnce(const std::string& query, std::string& page, int engine,
               const FetchLimits& limits = {}) {
  PageFetcher fetcher(limits, Connections::NewPerRequest);
  return FetchEnginePage(fetcher, query, page, engine);
}

class PageFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy_ = std::make_unique<LoopbackProxy>(
        [this](const httplib::Request& request, httplib::Response& response) {
          handler_(request, response);
        });
    UseProxy(proxy_->Url());
  }

  // Answers every request with a plain 200 and this body.
  void AnswerWith(std::string body) {
    handler_ = [body = std::move(body)](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "text/html");
    };
  }

  LoopbackProxy::Handler handler_;
  std::unique_ptr<LoopbackProxy> proxy_;
};

TEST_F(PageFetcherTest, AsksForPageOneOfTheEnginesUrl) {
  AnswerWith("ok");
  const std::string query = MakeQueryText("AC/DC & Mot\xC3\xB6rhead 100%");
  const std::string hosts[] = {kMetaSearchHost, kTrackIndexDomain, kTrackIndexDomain,
                               kBlogPlaylistsDomain};
  for (int engine = 0; engine <= BlogPlaylists; ++engine) {
    std::string page;
    EXPECT_TRUE(FetchOnce(query, page, engine));
    EXPECT_EQ(page, "ok");
    const std::vector<SeenRequest> seen = proxy_->Requests();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(engine + 1));
    EXPECT_EQ(seen.back().target, EngineQueryUrl(query, engine, 1));
    EXPECT_EQ(seen.back().host, hosts[engine]);
    EXPECT_EQ(seen.back().userAgent, "Velmora/1.0");
  }
}

TEST_F(PageFetcherTest, DropsEveryLineFeedAndKeepsCarriageReturns) {
  std::string body;
  std::string expected = "left over ";
  for (int line = 0; line < 20000; ++line) {  // large enough to arrive in many pieces
    body += "line " + std::to_string(line) + "\r\n";
    expected += "line " + std::to_string(line) + "\r";
  }
  body += "\n\nlast";
  expected += "last";
  AnswerWith(body);
  std::string page = "left over ";
  EXPECT_TRUE(FetchOnce("q", page, TrackIndex));
  EXPECT_EQ(page, expected);
}

TEST_F(PageFetcherTest, ReadsAnErrorPageLikeAnyOther) {
  for (int status : {404, 500}) {
    handler_ = [status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content("<html>\r\nNot here\r\n</html>", "text/html");
    };
    std::string page;
    EXPECT_TRUE(FetchOnce("q", page, MetaSearch)) << status;
    EXPECT_EQ(page, "<html>\rNot here\r</html>");
  }
}

TEST_F(PageFetcherTest, FollowsARedirectWithinHttp) {
  const std::string target = std::string("http://") + kTrackIndexDomain + "/moved/page";
  handler_ = [&](const httplib::Request& request, httplib::Response& response) {
    if (request.target == target) {
      response.set_content("the moved page", "text/html");
    } else {
      response.set_redirect(target);
      response.set_content("redirect body", "text/html");
    }
  };
  std::string page;
  EXPECT_TRUE(FetchOnce("q", page, TrackIndex));
  EXPECT_EQ(page, "the moved page");
  const std::vector<SeenRequest> seen = proxy_->Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, target);
}

TEST_F(PageFetcherTest, GivesUpAfterTenRedirects) {
  handler_ = [](const httplib::Request& request, httplib::Response& response) {
    response.set_redirect(request.target + "x");
  };
  std::string page;
  EXPECT_FALSE(FetchOnce("q", page, BlogPlaylists));
  EXPECT_EQ(proxy_->Requests().size(), 11u);
}

TEST_F(PageFetcherTest, RefusesARedirectToAFile) {
  velmora::testing::TempDir dir;
  const std::string secret = dir.File("secret.txt");
  velmora::testing::WriteFile(secret, "SECRET CONTENT");
  handler_ = [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file://" + secret);
  };
  std::string page;
  EXPECT_FALSE(FetchOnce("q", page, MetaSearch));
  EXPECT_EQ(page.find("SECRET"), std::string::npos) << page;
  EXPECT_EQ(proxy_->Requests().size(), 1u);
}

TEST_F(PageFetcherTest, StalledTransferEndsAtTheLowSpeedLimitKeepingWhatArrived) {
  handler_ = [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/html",
                                          [&](std::size_t offset, httplib::DataSink& sink) {
                                            if (offset == 0)
                                              return sink.write("first line\r\n", 12);
                                            proxy_->WaitUnlessStopping(std::chrono::seconds(30));
                                            return false;
                                          });
  };
  FetchLimits limits;
  limits.lowSpeedTimeSec = 1;
  std::string page;
  EXPECT_FALSE(FetchOnce("q", page, TrackIndexArtist, limits));
  EXPECT_EQ(page, "first line\r");
}

// Every request ends however the server behaves; the defaults are what a search uses.
TEST(FetchLimitsTest, BoundEveryRequest) {
  const FetchLimits limits;
  EXPECT_EQ(limits.totalTimeoutMs, 60000);
  EXPECT_EQ(limits.lowSpeedLimitBytes, 100);
  EXPECT_EQ(limits.lowSpeedTimeSec, 20);
  EXPECT_EQ(limits.maxPageBytes, 16u << 20);
}

// Sends `bytes` bytes every `every`, for ever (until the server stops).
LoopbackProxy::Handler Drip(LoopbackProxy*& proxy, std::size_t bytes,
                            std::chrono::milliseconds every) {
  return [&proxy, bytes, every](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider(
        "text/html", [&proxy, bytes, every](std::size_t, httplib::DataSink& sink) {
          if (!proxy->WaitUnlessStopping(every)) return false;
          const std::string piece(bytes, 'x');
          return sink.write(piece.data(), piece.size());
        });
  };
}

class BoundedFetchTest : public PageFetcherTest {
 protected:
  // Fetches with the limits and returns how long the request took.
  std::chrono::milliseconds TimeFailedFetch(const FetchLimits& limits, std::string& failure) {
    const auto start = std::chrono::steady_clock::now();
    PageFetcher fetcher(limits);
    std::string page;
    EXPECT_FALSE(FetchEnginePage(fetcher, "q", page, TrackIndex));
    failure = fetcher.Failure();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  LoopbackProxy* proxyPtr_ = nullptr;
};

TEST_F(BoundedFetchTest, ADripBelowTheLowSpeedEndsAtTheLowSpeedTime) {
  proxyPtr_ = proxy_.get();
  handler_ = Drip(proxyPtr_, 2, std::chrono::milliseconds(100));  // 20 bytes a second
  FetchLimits limits;
  limits.lowSpeedTimeSec = 1;
  std::string failure;
  EXPECT_LT(TimeFailedFetch(limits, failure), std::chrono::seconds(10));
  EXPECT_NE(failure.find("too slow"), std::string::npos) << failure;
}

TEST_F(BoundedFetchTest, ADripAboveTheLowSpeedEndsAtTheOverallTime) {
  proxyPtr_ = proxy_.get();
  handler_ = Drip(proxyPtr_, 50, std::chrono::milliseconds(100));  // 500 bytes a second
  FetchLimits limits;
  limits.lowSpeedTimeSec = 1;
  limits.totalTimeoutMs = 1500;
  std::string failure;
  const auto took = TimeFailedFetch(limits, failure);
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_NE(failure.find("timed out"), std::string::npos) << failure;
}

TEST_F(BoundedFetchTest, ASilentServerEndsAtTheLowSpeedTime) {
  handler_ = [this](const httplib::Request&, httplib::Response& response) {
    proxy_->WaitUnlessStopping(std::chrono::seconds(30));
    response.set_content("late", "text/html");
  };
  FetchLimits limits;
  limits.lowSpeedTimeSec = 1;
  std::string failure;
  EXPECT_LT(TimeFailedFetch(limits, failure), std::chrono::seconds(10));
  EXPECT_FALSE(failure.empty());
}

TEST_F(BoundedFetchTest, APageOverTheCapFailsWhetherAnnouncedOrNot) {
  constexpr std::size_t kCap = 1000;
  for (const bool chunked : {false, true}) {
    for (const std::size_t size : {kCap, kCap + 1, 50 * kCap}) {
      // The body is shared with the chunk provider, which the server may still call after
      // the client gave up and this iteration ended.
      const auto body = std::make_shared<const std::string>(size, 'y');
      handler_ = [body, chunked](const httplib::Request&, httplib::Response& response) {
        if (!chunked) {
          response.set_content(*body, "text/html");
          return;
        }
        response.set_chunked_content_provider(
            "text/html", [body](std::size_t offset, httplib::DataSink& sink) {
              if (offset >= body->size()) {
                sink.done();
                return true;
              }
              return sink.write(body->data() + offset,
                                std::min<std::size_t>(100, body->size() - offset));
            });
      };
      FetchLimits limits;
      limits.maxPageBytes = kCap;
      PageFetcher fetcher(limits);
      std::string page;
      const bool ok = FetchEnginePage(fetcher, "q", page, MetaSearch);
      EXPECT_EQ(ok, size <= kCap) << size << (chunked ? " chunked" : "");
      EXPECT_LE(page.size(), kCap) << size << (chunked ? " chunked" : "");
      EXPECT_EQ(fetcher.Failure().empty(), ok);
    }
  }
}

// One fetcher's requests through one proxy share a connection; a request that fails part-way
// leaves nothing behind: the next one gets its own page whole, on a new connection.
TEST_F(PageFetcherTest, AFetcherReusesItsConnectionAndRecoversFromAFailure) {
  handler_ = [](const httplib::Request& request, httplib::Response& response) {
    if (request.target.find("cut") == std::string::npos) {
      response.set_content("page for " + request.target, "text/html");
      return;
    }
    response.set_content_provider(100, "text/html",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    sink.write("partial", 7);
                                    return false;
                                  });
  };
  PageFetcher fetcher;
  std::string page;
  EXPECT_TRUE(FetchEnginePage(fetcher, "one", page, TrackIndex));
  EXPECT_TRUE(FetchEnginePage(fetcher, "two", page, MetaSearch));
  EXPECT_FALSE(FetchEnginePage(fetcher, "cut", page, TrackIndex));
  EXPECT_FALSE(fetcher.Failure().empty());
  page.clear();
  EXPECT_TRUE(FetchEnginePage(fetcher, "three", page, TrackIndex));
  EXPECT_EQ(page, "page for " + EngineQueryUrl("three", TrackIndex, 1));
  EXPECT_TRUE(fetcher.Failure().empty());
  const std::vector<SeenRequest> seen = proxy_->Requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].remotePort, seen[1].remotePort) << "the second request reused the connection";
  EXPECT_NE(seen[2].remotePort, seen[3].remotePort) << "the failed connection was not reused";

  // A new connection per request, when asked for.
  PageFetcher fresh(FetchLimits{}, Connections::NewPerRequest);
  EXPECT_TRUE(FetchEnginePage(fresh, "four", page, TrackIndex));
  EXPECT_TRUE(FetchEnginePage(fresh, "five", page, TrackIndex));
  const std::vector<SeenRequest> more = proxy_->Requests();
  EXPECT_NE(more[4].remotePort, more[5].remotePort);
}

TEST_F(PageFetcherTest, UnknownEngineSendsNoRequest) {
  AnswerWith("never");
  // An index outside the table, or an engine of a URL form, has no URL made in code, and an
  // empty address sends nothing.
  for (int engine : {-1, BlogPlaylists + 1, EngineCount()}) {
    std::string page = "kept";
    EXPECT_FALSE(FetchOnce("q", page, engine));
    EXPECT_EQ(page, "kept");
  }
  EXPECT_TRUE(proxy_->Requests().empty());
}

// An answer is a page only once its headers have ended: one cut inside them (or inside those
// of the answer a redirect leads to) is a failed request, however little or much came before.
TEST(PageFetcherHeadersTest, AnAnswerCutInsideItsHeadersIsAFailure) {
  const std::string redirect = std::string("HTTP/1.1 302 Found\r\nLocation: http://") +
                               kTrackIndexDomain + "/moved\r\nContent-Length: 0\r\n\r\n";
  const struct {
    const char* name;
    std::string first;   // the answer to the first request
    std::string second;  // to the request a redirect leads to
    bool ok;
  } cases[] = {
      {"cut in a header", "HTTP/1.1 200 OK\r\nContent-Le", "", false},
      {"cut after the status line", "HTTP/1.1 200 OK\r\n", "", false},
      {"cut before the blank line", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", "", false},
      {"cut after a redirect", redirect, "HTTP/1.1 200 OK\r\nContent-Ty", false},
      {"whole headers, body to the close", "HTTP/1.1 200 OK\r\n\r\nbody", "", true},
      {"whole headers after a redirect", redirect, "HTTP/1.1 200 OK\r\n\r\nmoved", true},
  };
  for (const auto& c : cases) {
    velmora::testing::RawResponseServer server([&](const std::string& head) {
      return head.find("/moved") == std::string::npos ? c.first : c.second;
    });
    UseProxy(server.Url());
    PageFetcher fetcher;
    std::string page;
    EXPECT_EQ(FetchEnginePage(fetcher, "q", page, TrackIndex), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(fetcher.Failure(), "the answer ended inside its headers") << c.name;
    }
  }
}

// The lines of a request head that name the agent.
std::vector<std::string> AgentLines(const std::string& head) {
  constexpr std::string_view kName = "\r\nUser-Agent:";
  std::vector<std::string> lines;
  for (std::size_t at = head.find(kName); at != std::string::npos; at = head.find(kName, at + 1)) {
    const std::size_t end = head.find("\r\n", at + 2);
    lines.push_back(head.substr(at + 2, end == std::string::npos ? end : end - at - 2));
  }
  return lines;
}

// The fetcher names itself from header lists of its own: once to the server, whether the
// request goes to it through a proxy or not, and once to the proxy of an https URL's tunnel
// (its CONNECT, which the proxy here refuses), never twice on one request.
TEST(PageFetcherAgentTest, TheAgentIsNamedOnceToTheServerAndOnceToATunnelsProxy) {
  const struct {
    const char* name;
    std::string url;
    const char* proxyVariable;
    const char* headStart;
    bool ok;
  } cases[] = {
      {"http through the proxy", EngineQueryUrl("q", TrackIndex), "http_proxy", "GET http://",
       true},
      {"https through the proxy's tunnel", "https://api.service.example/v1/audio/?q=q",
       "https_proxy", "CONNECT api.service.example:443 ", false},
  };
  for (const auto& c : cases) {
    velmora::testing::RawResponseServer server([](const std::string& head) -> std::string {
      if (head.rfind("CONNECT", 0) == 0)
        return "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    });
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "http_proxy",
                             "https_proxy", "HTTPS_PROXY"}) {
      unsetenv(name);
    }
    setenv(c.proxyVariable, server.Url().c_str(), 1);
    PageFetcher fetcher;
    std::string page;
    EXPECT_EQ(fetcher.FetchUrl(c.url, page, LineFeeds::Keep, Manners::Plain), c.ok) << c.name;
    unsetenv(c.proxyVariable);
    const std::vector<std::string> heads = server.Requests();
    ASSERT_EQ(heads.size(), 1u) << c.name;
    EXPECT_EQ(heads[0].rfind(c.headStart, 0), 0u) << c.name << ": " << heads[0];
    EXPECT_EQ(AgentLines(heads[0]), std::vector<std::string>{"User-Agent: Velmora/1.0"})
        << c.name << ": " << heads[0];
  }
}

TEST(PageFetcherFailureTest, RefusedConnectionIsAFailure) {
  UseProxy("http://127.0.0.1:" + std::to_string(velmora::testing::ClosedLoopbackPort()));
  std::string page = "kept";
  EXPECT_FALSE(FetchOnce("q", page, MetaSearch));
  EXPECT_EQ(page, "kept");
}

// A host label over 63 bytes cannot be put into a DNS query, so the resolver fails at once
// without sending anything: the name is unresolvable and nothing off this machine is asked.
TEST(PageFetcherFailureTest, UnresolvableHostIsAFailure) {
  UseProxy("http://" + std::string(64, 'a') + ".invalid:8080");
  std::string page = "kept";
  EXPECT_FALSE(FetchOnce("q", page, TrackIndex));
  EXPECT_EQ(page, "kept");
}

}  // namespace
}  // namespace velmora
