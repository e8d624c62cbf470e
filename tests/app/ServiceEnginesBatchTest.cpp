// The open audio services' engines in the batch mode of the real program, through the
// catalogue server's service hosts as the demo's engines.json points them.
#include <pty.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>

#include <memory>
#include <string>

#include "CatalogueServer.h"
#include "config/ConfigFile.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"
#include "support/GuiTestSupport.h"
#include "support/LoopbackProxy.h"
#include "support/ServiceRefusals.h"

namespace velmora::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class ServiceEnginesBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    WriteFile(dir.File("engines.json"), ReadFile(VELMORA_SOURCE_DIR "/scripts/demo/engines.json"));
    WriteFile(dir.File("terms.txt"), ReadFile(VELMORA_SOURCE_DIR "/scripts/demo/demo-terms.txt"));
  }

  // config.ini with only the named switches on, after the entries of a first run (with as
  // many searches at once as given, else the first run's number).
  void SwitchOn(const std::vector<std::string>& keys, int maxSearches = 0) {
    SettingsValues values = SettingsValues::FirstRunDefaults();
    if (maxSearches > 0) values.maxSearches = maxSearches;
    values.engineEnabled = {false, false, false, false};
    std::string text = FormatConfigText(values);
    for (const std::string& key : keys) text += "(bool)" + key + "=\"1\"\r\n";
    WriteFile(dir.File("config.ini"), text);
  }

  Outcome Run() { return RunThrough(server); }

  Outcome RunThrough(catalogue::CatalogueServer& through) {
    return RunThrough(QString("http://127.0.0.1:%1").arg(through.Port()));
  }

  Outcome RunThrough(const QString& proxy) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("http_proxy", proxy);
    env.remove("no_proxy");
    env.remove("DISPLAY");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    process.start(QString::fromLatin1(VELMORA_EXECUTABLE), {"--batch", "terms.txt"});
    EXPECT_TRUE(process.waitForFinished(180000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  TempDir dir;
  catalogue::CatalogueServer server{catalogue::ServerOptions{}};
};

struct ReaderCase {
  friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.key; }
  const char* key;
  const char* linkStart;  // what every link of the engine starts with
};

class ServiceReaderBatchTest : public ServiceEnginesBatchTest,
                               public ::testing::WithParamInterface<ReaderCase> {};

// Each service's engine alone finds the demo's songs, with links of its own form.
TEST_P(ServiceReaderBatchTest, FindsTheDemoSongsThroughItsOwnFormat) {
  SwitchOn({GetParam().key});
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  int hits = 0;
  std::size_t at = 0;
  while ((at = outcome.out.find("\n\t", at)) != std::string::npos) {
    ++hits;
    const std::size_t link = outcome.out.find("\thttp", at + 2);
    ASSERT_NE(link, std::string::npos);
    const std::string url = outcome.out.substr(link + 1, outcome.out.find('\n', link) - link - 1);
    EXPECT_TRUE(url.starts_with(GetParam().linkStart)) << url;
    at = link;
  }
  EXPECT_GE(hits, 10) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ServiceReaderBatchTest,
    ::testing::Values(ReaderCase{"openverse", "http://files.velmora.example/songs/"},
                      ReaderCase{"archive", "http://archive.example/download/"},
                      ReaderCase{"jamendo", "http://jamendo.example/"},
                      ReaderCase{"links", "http://"}),
    [](const ::testing::TestParamInfo<ReaderCase>& param) { return std::string(param.param.key); });

// The four services together over the demo list print exactly the kept output, so any change
// to what a reader finds, or how a hit is titled, shows here.
TEST_F(ServiceEnginesBatchTest, TheFourServicesPrintTheKeptOutput) {
  SwitchOn({"openverse", "archive", "jamendo", "links"});
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, ReadFile(VELMORA_SOURCE_DIR "/tests/app/data/services-batch.txt"));
}

// A service that allows a few requests a second and answers the next with "come back in 59
// s" is asked no faster than its answers say: a long list is searched more slowly, yet every
// term gets the answer it gets from the same service unthrottled, and no request fails.
TEST_F(ServiceEnginesBatchTest, AThrottledServiceIsPacedAndEveryTermAnswered) {
  const std::string terms = ReadFile(dir.File("terms.txt"));
  WriteFile(dir.File("terms.txt"), terms + terms);
  SwitchOn({"openverse"});
  const Outcome unthrottled = Run();
  ASSERT_EQ(unthrottled.status, 0) << unthrottled.err;

  catalogue::ServerOptions options;
  options.rateLimit = {4, "4/second", 1000};
  catalogue::CatalogueServer throttled(options);
  std::string error;
  ASSERT_TRUE(throttled.Start(error)) << error;
  const Outcome outcome = RunThrough(throttled);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, unthrottled.out);
}

// On a terminal, the batch progress line reads the service's wait while it lasts, and the
// run goes on after it.
TEST_F(ServiceEnginesBatchTest, TheProgressLineOnATerminalReadsAServicesWait) {
  std::atomic<int> asked{0};
  LoopbackProxy service([&asked](const httplib::Request&, httplib::Response& response) {
    if (asked++ == 0) {
      response.status = 429;
      response.set_header("Retry-After", "2");
      response.set_content("throttled", "text/plain");
      return;
    }
    response.set_content(R"({"result_count": 0, "results": []})", "application/json");
  });
  WriteFile(dir.File("terms.txt"), "Harbour\r\n");
  SwitchOn({"openverse"});
  int terminal = -1;
  int side = -1;
  ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("http_proxy", QString::fromStdString(service.Url()));
  env.remove("no_proxy");
  env.remove("DISPLAY");
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(QString::fromStdString(dir.path()));
  process.setChildProcessModifier([side] { dup2(side, STDERR_FILENO); });
  process.start(QString::fromLatin1(VELMORA_EXECUTABLE), {"--batch", "terms.txt"});
  EXPECT_TRUE(process.waitForFinished(60000));
  close(side);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(terminal);
  EXPECT_EQ(process.exitCode(), 0) << text;
  EXPECT_NE(text.find("\rvelmora: Openverse asks to wait 2 s"), std::string::npos) << text;
  EXPECT_NE(text.find("\rvelmora: searching 1/1 terms"), std::string::npos) << text;
  EXPECT_EQ(asked, 2);
}

// The demo's engines.json with the Openverse entry given an application's credentials.
std::string WithCredentials(std::string file, const std::string& id, const std::string& secret) {
  const std::string reader = "\"reader\": \"openverse\"";
  file.insert(file.find(reader) + reader.size(),
              ", \"client_id\": \"" + id + "\", \"client_secret\": \"" + secret + "\"");
  return file;
}

// With credentials, every search carries a token taken with them, and one the service no
// longer takes (here after two searches) is replaced by a new one: the run answers every
// term as the open service does, without a failure.
// One search at a time, so that which search finds its token used up does not depend on how
// the workers are run.
TEST_F(ServiceEnginesBatchTest, CredentialsGetATokenThatIsSentAndRenewed) {
  SwitchOn({"openverse"}, 1);
  const Outcome open = Run();
  ASSERT_EQ(open.status, 0) << open.err;

  catalogue::ServerOptions options;
  options.tokenCredentials = "velmora-app:s3cr3t-value";
  options.tokenUses = 2;
  catalogue::CatalogueServer guarded(options);
  std::string error;
  ASSERT_TRUE(guarded.Start(error)) << error;
  const Outcome anonymous = RunThrough(guarded);
  EXPECT_NE(anonymous.status, 0) << "the server takes no search without a token";

  WriteFile(dir.File("engines.json"),
            WithCredentials(ReadFile(dir.File("engines.json")), "velmora-app", "s3cr3t-value"));
  const Outcome outcome = RunThrough(guarded);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, open.out);
}

// Credentials the service refuses fail its requests with the reason, which never shows the
// secret.
TEST_F(ServiceEnginesBatchTest, RefusedCredentialsFailWithoutShowingTheSecret) {
  catalogue::ServerOptions options;
  options.tokenCredentials = "velmora-app:s3cr3t-value";
  catalogue::CatalogueServer guarded(options);
  std::string error;
  ASSERT_TRUE(guarded.Start(error)) << error;
  WriteFile(dir.File("engines.json"),
            WithCredentials(ReadFile(dir.File("engines.json")), "velmora-app", "wrong-s3cr3t"));
  SwitchOn({"openverse"});
  const Outcome outcome = RunThrough(guarded);
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.err.find("the token request was answered HTTP 401 Unauthorized"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("s3cr3t"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out.find("s3cr3t"), std::string::npos);
}

// An entry that cannot be used is said on standard error by line, the run still searches with
// the others, and the exit status tells a script that something was wrong.
TEST_F(ServiceEnginesBatchTest, AFaultyEntryIsReportedAndTheOthersStillSearch) {
  std::string file = ReadFile(dir.File("engines.json"));
  file.replace(file.find("\"reader\": \"jamendo\""), 19, "\"reader\": \"jamendo2\"");
  WriteFile(dir.File("engines.json"), file);
  SwitchOn({"openverse", "jamendo"});
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("velmora: engines.json, line "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(": the entry \"jamendo\" names an unknown reader \"jamendo2\"\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.out.find("\t245\tMarlow Vance - Harbour Lights\thttp://files.velmora.example/"),
            std::string::npos)
      << outcome.out;
  EXPECT_EQ(outcome.out.find("jamendo.example"), std::string::npos);
}

// The file's own texts reach standard error escaped: a key holding a line break starts no
// line of its own, a reader name holding escape sequences sends none to the terminal.
TEST_F(ServiceEnginesBatchTest, TheFilesTextsReachStandardErrorEscaped) {
  WriteFile(dir.File("engines.json"), R"({"engines": [
  {"key": "two\nvelmora: lines", "label": "A", "reader": "links", "url": "http://a.example/"},
  {"key": "b", "label": "B", "reader": "\u001b[2J\u001b]0;owned\u0007", "url": "http://b/"}
]})");
  SwitchOn({});
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.find('\x1B'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\x07'), std::string::npos) << outcome.err;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < outcome.err.size(); at = outcome.err.find('\n', at) + 1) {
    EXPECT_EQ(outcome.err.compare(at, 9, "velmora: "), 0) << outcome.err.substr(at);
    ++lines;
    if (outcome.err.find('\n', at) == std::string::npos) break;
  }
  EXPECT_GE(lines, 2u);
  EXPECT_NE(outcome.err.find("the entry \"two\\nvelmora: lines\" has a key"), std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("names an unknown reader \"\\x1B[2J\\x1B]0;owned\\x07\""),
            std::string::npos)
      << outcome.err;
}

// A proxy that answers the host "refusing.example" as a service refusing every request with
// HTTP 200 (the Jamendo refusal for its track search, the Archive's for its advanced search)
// and hands every other request to the catalogue server.
class RefusingProxy {
 public:
  RefusingProxy(int cataloguePort, std::string jamendoRefusal)
      : port_(cataloguePort),
        jamendoRefusal_(std::move(jamendoRefusal)),
        proxy_([this](const httplib::Request& request, httplib::Response& response) {
          Answer(request, response);
        }) {}

  QString Url() const { return QString::fromStdString(proxy_.Url()); }

 private:
  void Answer(const httplib::Request& request, httplib::Response& response) {
    const std::string& target = request.target;
    if (target.starts_with("http://refusing.example/v3.0/tracks/")) {
      response.set_content(jamendoRefusal_, "application/json");
      return;
    }
    if (target.starts_with("http://refusing.example/")) {
      response.set_content(kArchiveRefusedQuery, "application/json");
      return;
    }
    RelayToLoopback(port_, request, response);
  }

  const int port_;
  const std::string jamendoRefusal_;
  LoopbackProxy proxy_;  // last: it stops while the rest is whole
};

constexpr char kRefusingEngines[] = R"({"engines": [
 {"key": "openverse", "label": "Openverse", "url": "http://openverse.example/v1/audio/?q={query}&page_size=20", "reader": "openverse"},
 {"key": "archive", "label": "Internet Archive", "url": "http://refusing.example/advancedsearch.php?q={query}&fl%5B%5D=identifier&rows=10&output=json", "reader": "archive", "item_url": "http://refusing.example/metadata/{identifier}", "file_url": "http://refusing.example/download/{identifier}/{name}"},
 {"key": "jamendo", "label": "Jamendo", "url": "http://refusing.example/v3.0/tracks/?client_id=wrong&format=json&search={query}", "reader": "jamendo"}
]})";

// A service that refuses its requests inside HTTP 200 answers fails them: the summary on
// standard error counts them, gives one line per engine that failed with the service's own
// words, and a run whose every request was refused ends with status 1, as any run whose
// every request failed.
TEST_F(ServiceEnginesBatchTest, RefusalsAnsweredWithA200AreFailedRequestsPerEngine) {
  WriteFile(dir.File("engines.json"), kRefusingEngines);
  WriteFile(dir.File("terms.txt"), "Harbour Lights\r\nMarlow Vance\r\n");
  RefusingProxy proxy(server.Port(), kJamendoInvalidClientId);
  const std::string jamendoLine =
      "velmora: Jamendo: 2 of 2 requests failed; the first: Jamendo: Invalid Client Id (code 5)\n";
  const std::string archiveLine =
      "velmora: Internet Archive: 2 of 2 requests failed; the first: Internet Archive: "
      "[UNSUPPORTED_VALUE] The value specified in the request is not supported\n";

  SwitchOn({"archive", "jamendo"});
  const Outcome refused = RunThrough(proxy.Url());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Harbour Lights\nMarlow Vance\n") << "no term reads as (0/0)";
  EXPECT_NE(refused.err.find("velmora: 4 of 4 requests failed; the first: "), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find(jamendoLine), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(archiveLine), std::string::npos) << refused.err;

  SwitchOn({"openverse", "archive", "jamendo"});
  const Outcome partly = RunThrough(proxy.Url());
  EXPECT_EQ(partly.status, 0) << partly.err;
  EXPECT_NE(partly.err.find("velmora: 4 of 6 requests failed; the first: "), std::string::npos)
      << partly.err;
  EXPECT_NE(partly.err.find(jamendoLine), std::string::npos) << partly.err;
  EXPECT_NE(partly.err.find(archiveLine), std::string::npos) << partly.err;
  EXPECT_EQ(partly.err.find("velmora: Openverse:"), std::string::npos) << partly.err;
  EXPECT_NE(partly.out.find("\t245\tMarlow Vance - Harbour Lights\thttp://"), std::string::npos)
      << partly.out;
}

// A service's words reach standard error escaped: they can neither start a line of their own
// nor send control bytes to the terminal.
TEST_F(ServiceEnginesBatchTest, AServicesWordsReachStandardErrorEscaped) {
  WriteFile(dir.File("engines.json"), kRefusingEngines);
  WriteFile(dir.File("terms.txt"), "Harbour Lights\r\n");
  RefusingProxy proxy(server.Port(),
                      R"({"headers": {"status": "failed", "code": 5,)"
                      R"( "error_message": "\u001b]0;owned\u0007\nvelmora: forged"}})");
  SwitchOn({"jamendo"});
  const Outcome outcome = RunThrough(proxy.Url());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.find('\x1B'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\x07'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("\nvelmora: forged"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("velmora: Jamendo: 1 of 1 requests failed; the first: Jamendo: "
                             "\\x1B]0;owned\\x07\\nvelmora: forged (code 5)\n"),
            std::string::npos)
      << outcome.err;
}

}  // namespace
}  // namespace velmora::testing
