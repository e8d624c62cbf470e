// One fetcher's requests one after another on the same handle and connection: whatever the
// first request was (its line feeds, its manners, a page over the cap, a redirect, a refusal),
// the second reads as it would on a fetcher of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engines/PageFetch.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"

namespace velmora {
namespace {

using velmora::testing::LoopbackProxy;

constexpr char kLines[] = "one\r\ntwo\nthree";

struct Request {
  const char* path;
  LineFeeds lineFeeds = LineFeeds::Remove;
  Manners manners = Manners::Plain;
};

struct ReuseCase {
  const char* name;
  Request first;
  Request second;
  const char* secondPage;  // the second request's page
  const char* secondFinalPath;
};

// Answers /lines with kLines, /big with more than the cap, /moved with a redirect to /lines,
// /refused with a 404 and /busy with a 503 that asks to come back much later.
void Answer(const httplib::Request& request, httplib::Response& response) {
  const std::string& target = request.target;
  if (target.find("/big") != std::string::npos) {
    response.set_content(std::string(5000, 'x'), "text/plain");
  } else if (target.find("/moved") != std::string::npos) {
    response.set_redirect("http://pages.example/lines");
  } else if (target.find("/refused") != std::string::npos) {
    response.status = 404;
    response.set_content("no such page", "text/plain");
  } else if (target.find("/busy") != std::string::npos) {
    response.status = 503;
    response.set_header("Retry-After", "3600");
    response.set_content("busy", "text/plain");
  } else {
    response.set_content(kLines, "text/plain");
  }
}

class PageFetchReuseTest : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(PageFetchReuseTest, ASecondRequestReadsAsIfItWereTheFirst) {
  LoopbackProxy proxy(&Answer);
  for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  setenv("http_proxy", proxy.Url().c_str(), 1);
  FetchLimits limits;
  limits.maxPageBytes = 1000;
  PageFetcher fetcher(limits, Connections::Reuse);
  const ReuseCase& c = GetParam();
  std::string page;
  fetcher.FetchUrl(std::string("http://pages.example") + c.first.path, page, c.first.lineFeeds,
                   c.first.manners);
  page.clear();
  const std::string second = std::string("http://pages.example") + c.second.path;
  EXPECT_TRUE(fetcher.FetchUrl(second, page, c.second.lineFeeds, c.second.manners))
      << fetcher.Failure();
  EXPECT_EQ(fetcher.Failure(), "");
  EXPECT_EQ(page, c.secondPage);
  EXPECT_EQ(fetcher.FinalUrl(), std::string("http://pages.example") + c.secondFinalPath);
  unsetenv("http_proxy");
}

const ReuseCase kReuseCases[] = {
    {"KeptLineFeedsThenRemoved",
     {"/lines", LineFeeds::Keep},
     {"/lines"},
     "one\rtwothree",
     "/lines"},
    {"RemovedLineFeedsThenKept", {"/lines"}, {"/lines", LineFeeds::Keep}, kLines, "/lines"},
    {"APageOverTheCapThenOneBelow", {"/big"}, {"/lines"}, "one\rtwothree", "/lines"},
    {"ARedirectThenAPageOfItsOwn", {"/moved"}, {"/other"}, "one\rtwothree", "/other"},
    {"APoliteRefusalThenAPlainPage",
     {"/refused", LineFeeds::Keep, Manners::Polite},
     {"/refused"},
     "no such page",
     "/refused"},
    {"APoliteBusyThenAPoliteOne",
     {"/busy", LineFeeds::Keep, Manners::Polite},
     {"/lines", LineFeeds::Keep, Manners::Polite},
     kLines,
     "/lines"},
};

INSTANTIATE_TEST_SUITE_P(Pairs, PageFetchReuseTest, ::testing::ValuesIn(kReuseCases),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace velmora
