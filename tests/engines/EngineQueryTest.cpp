// One engine's search of one term through its real requests, against a loopback server that
// answers as every host the engines name.
#include "engines/EngineQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"
#include "support/ServiceRefusals.h"

namespace velmora {
namespace {

using velmora::testing::LoopbackProxy;

struct Asked {
  std::optional<int> found;
  std::vector<Candidate> candidates;
  int requests = 0;
  std::vector<std::string> failures;
};

class EngineQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy_ = std::make_unique<LoopbackProxy>(
        [this](const httplib::Request& request, httplib::Response& response) {
          handler_(request, response);
        });
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    setenv("http_proxy", proxy_->Url().c_str(), 1);
  }

  Asked Ask(const Engine& engine, std::string_view term) {
    Asked asked;
    PageFetcher fetcher;
    QueryBuffers buffers;
    asked.found = AskEngine(
        engine, term, fetcher, buffers,
        [&](bool ok, const std::string& failure) {
          ++asked.requests;
          if (!ok) asked.failures.push_back(failure);
        },
        [&](const Candidate& candidate) { asked.candidates.push_back(candidate); });
    return asked;
  }

  static Engine Service(Reader reader, std::string urlForm, std::string label = "Service") {
    Engine engine;
    engine.configName = "service";
    engine.optionsLabel = std::move(label);
    engine.reader = reader;
    engine.urlForm = std::move(urlForm);
    return engine;
  }

  LoopbackProxy::Handler handler_;
  std::unique_ptr<LoopbackProxy> proxy_;
};

constexpr char kItemFiles[] = R"({"metadata": {"creator": "Band"},
  "files": [{"name": "%s.mp3", "format": "VBR MP3", "length": "200"}]})";

// Each item is a request of its own: one that fails loses its files only, and the search still
// counts as answered.
TEST_F(EngineQueryTest, AnArchiveItemThatFailsLosesOnlyItsOwnFiles) {
  handler_ = [](const httplib::Request& request, httplib::Response& response) {
    const std::string target = request.target;
    if (target.find("/search") != std::string::npos) {
      response.set_content(
          R"({"response": {"docs": [{"identifier": "one"}, {"identifier": "two"},
                                    {"identifier": "th ree"}]}})",
          "application/json");
    } else if (target.ends_with("/meta/two")) {
      response.status = 500;
    } else {
      const std::string id = target.substr(target.rfind('/') + 1);
      std::string body = kItemFiles;
      body.replace(body.find("%s"), 2, id);
      response.set_content(body, "application/json");
    }
  };
  Engine archive = Service(Reader::Archive, "http://a.example/search?q={query}");
  archive.itemUrlForm = "http://a.example/meta/{identifier}";
  archive.fileUrlForm = "http://a.example/get/{identifier}/{name}";
  const Asked asked = Ask(archive, "some band");
  ASSERT_EQ(asked.found, 2);
  EXPECT_EQ(asked.requests, 4);
  EXPECT_EQ(asked.failures, std::vector<std::string>{"HTTP 500 Internal Server Error"});
  ASSERT_EQ(asked.candidates.size(), 2u);
  EXPECT_EQ(asked.candidates[0].link, "http://a.example/get/one/one.mp3");
  EXPECT_EQ(asked.candidates[1].link, "http://a.example/get/th%20ree/th%2520ree.mp3")
      << "the identifier went to the server encoded, and came back in the name";
  EXPECT_EQ(asked.candidates[0].title, "Band - one.mp3");
  EXPECT_EQ(asked.candidates[0].fileType, "mp3");
  EXPECT_EQ(proxy_->Requests()[0].target, "http://a.example/search?q=%28some%20AND%20band%29")
      << "the term in the Archive's syntax, as its words";
}

// The Archive's search parses its query: the built-in engine sends each term's words escaped
// and grouped, and asks for audio items and the Live Music Archive's (mediatype etree).
TEST_F(EngineQueryTest, TheArchiveGetsEachTermAsItsWords) {
  handler_ = [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"response": {"numFound": 0, "start": 0, "docs": []}})",
                         "application/json");
  };
  const std::vector<Engine> engines = BuiltInEngines();
  const auto row = std::find_if(engines.begin(), engines.end(),
                                [](const Engine& e) { return e.reader == Reader::Archive; });
  ASSERT_NE(row, engines.end());
  // Its own form, asked of the loopback server over plain http.
  Engine builtIn = *row;
  ASSERT_EQ(builtIn.urlForm.rfind("https://", 0), 0u);
  builtIn.urlForm.erase(4, 1);
  const std::pair<const char*, const char*> cases[] = {
      {"Help!", "%28Help%5C%21%29"},
      {"Night/Day Shift", "%28Night%5C%2FDay%20AND%20Shift%29"},
      {"Marlow Vance - Harbour", "%28Marlow%20AND%20Vance%20AND%20%5C-%20AND%20Harbour%29"},
  };
  for (const auto& [term, query] : cases) {
    EXPECT_EQ(Ask(builtIn, term).found, 0) << term;
    EXPECT_EQ(proxy_->Requests().back().target,
              std::string("http://archive.org/advancedsearch.php?q=") + query +
                  "%20AND%20mediatype%3A%28audio%20OR%20etree%29&fl%5B%5D=identifier&rows=10"
                  "&output=json")
        << term;
  }
}

// The term goes into the URL form percent-encoded, a blank as "%20"; a refused request is a
// failed search, not an empty one.
TEST_F(EngineQueryTest, AServiceGetsTheTermEncodedAndItsRefusalIsAFailure) {
  handler_ = [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content(R"({"results": []})", "application/json");
  };
  const Asked asked = Ask(Service(Reader::Openverse, "http://o.example/a/?q={query}&n=2"),
                          "AC/DC & Mot\xC3\xB6rhead");
  EXPECT_FALSE(asked.found);
  EXPECT_EQ(asked.failures, std::vector<std::string>{"HTTP 404 Not Found"});
  EXPECT_EQ(proxy_->Requests().at(0).target,
            "http://o.example/a/?q=AC%2FDC%20%26%20Mot%C3%B6rhead&n=2");
}

// A service that refuses a request with HTTP 200 and its reason in the body has failed that
// request, in its own words named by the engine's label; the same body from a service whose
// reader knows no such refusal is only a page without results.
TEST_F(EngineQueryTest, ARefusalAnsweredWithA200IsAFailedRequestInTheServicesWords) {
  const struct {
    const char* name;
    Reader reader;
    const char* label;
    const char* body;
    std::optional<int> found;
    std::vector<std::string> failures;
  } cases[] = {
      {"JamendoClientId",
       Reader::Jamendo,
       "Jamendo",
       velmora::testing::kJamendoInvalidClientId,
       std::nullopt,
       {"Jamendo: Invalid Client Id (code 5)"}},
      {"JamendoRateLimit",
       Reader::Jamendo,
       "Jamendo",
       velmora::testing::kJamendoRateLimit,
       std::nullopt,
       {"Jamendo: Rate Limit Exceeded (code 6)"}},
      {"JamendoNothingFound",
       Reader::Jamendo,
       "Jamendo",
       velmora::testing::kJamendoSucceeded,
       0,
       {}},
      {"ArchiveRefusedQuery",
       Reader::Archive,
       "Internet Archive",
       velmora::testing::kArchiveRefusedQuery,
       std::nullopt,
       {"Internet Archive: [UNSUPPORTED_VALUE] The value specified in the request is not "
        "supported"}},
      {"ArchiveNothingFound",
       Reader::Archive,
       "Internet Archive",
       velmora::testing::kArchiveFoundNothing,
       0,
       {}},
      {"OpenverseReadsNoSuchRefusal",
       Reader::Openverse,
       "Openverse",
       velmora::testing::kJamendoInvalidClientId,
       0,
       {}},
  };
  for (const auto& c : cases) {
    handler_ = [&c](const httplib::Request&, httplib::Response& response) {
      response.set_content(c.body, "application/json");
    };
    Engine engine = Service(c.reader, "http://s.example/search?q={query}", c.label);
    engine.itemUrlForm = "http://s.example/meta/{identifier}";
    engine.fileUrlForm = "http://s.example/get/{identifier}/{name}";
    const Asked asked = Ask(engine, "Help!");
    EXPECT_EQ(asked.found, c.found) << c.name;
    EXPECT_EQ(asked.requests, 1) << c.name;
    EXPECT_EQ(asked.failures, c.failures) << c.name;
    EXPECT_TRUE(asked.candidates.empty()) << c.name;
  }
}

// An archive item whose metadata request is refused in a 200 loses only its own files.
TEST_F(EngineQueryTest, AnArchiveItemRefusedInA200LosesOnlyItsOwnFiles) {
  handler_ = [](const httplib::Request& request, httplib::Response& response) {
    const std::string target = request.target;
    if (target.find("/search") != std::string::npos) {
      response.set_content(
          R"({"response": {"docs": [{"identifier": "one"}, {"identifier": "two"}]}})",
          "application/json");
    } else if (target.ends_with("/meta/two")) {
      response.set_content(velmora::testing::kArchiveRefusedQuery, "application/json");
    } else {
      std::string body = kItemFiles;
      body.replace(body.find("%s"), 2, "one");
      response.set_content(body, "application/json");
    }
  };
  Engine archive = Service(Reader::Archive, "http://a.example/search?q={query}", "Archive");
  archive.itemUrlForm = "http://a.example/meta/{identifier}";
  archive.fileUrlForm = "http://a.example/get/{identifier}/{name}";
  const Asked asked = Ask(archive, "band");
  EXPECT_EQ(asked.found, 1);
  EXPECT_EQ(asked.requests, 3);
  EXPECT_EQ(
      asked.failures,
      std::vector<std::string>{
          "Archive: [UNSUPPORTED_VALUE] The value specified in the request is not supported"});
}

// A web page's relative links resolve against the address the page came from, after its
// redirects, and its line feeds reach the reader (a title broken over two lines keeps a blank).
TEST_F(EngineQueryTest, APagesLinksResolveAgainstWhereItWasRedirected) {
  handler_ = [](const httplib::Request& request, httplib::Response& response) {
    if (request.target.find("/start") != std::string::npos) {
      response.status = 302;
      response.set_header("Location", "http://l.example/music/list.html");
      return;
    }
    response.set_content("<html><body><a href=\"song.mp3\">First\nSong</a></body></html>",
                         "text/html");
  };
  const Asked asked = Ask(Service(Reader::Links, "http://l.example/start?q={query}"), "x");
  ASSERT_EQ(asked.found, 1);
  EXPECT_EQ(asked.candidates.at(0).link, "http://l.example/music/song.mp3");
  EXPECT_EQ(asked.candidates.at(0).title, "First Song");
}

// A row of a page reader without a URL made in code is no original engine: it is asked by its
// URL form like a service, and with none its request fails before anything is sent.
TEST_F(EngineQueryTest, AnEngineWithNeitherKindOfUrlFailsWithoutARequest) {
  handler_ = [](const httplib::Request&, httplib::Response& response) {
    response.set_content("Playtime </h4>\r03:27 Play('http://f.example/a.mp3')", "text/html");
  };
  Engine engine;
  engine.reader = Reader::TrackIndex;
  const Asked asked = Ask(engine, "x");
  EXPECT_FALSE(asked.found);
  EXPECT_EQ(asked.requests, 1);
  EXPECT_TRUE(asked.candidates.empty());
  EXPECT_TRUE(proxy_->Requests().empty());
}

}  // namespace
}  // namespace velmora
