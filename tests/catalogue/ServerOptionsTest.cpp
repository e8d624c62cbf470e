/*
 * Checks how the catalogue server's command line becomes a ServerOptions, and how one is written
 * back as flags. ParseServerArgs takes the argument list, fills the options or an error text, and
 * returns what the program is to do next: run, show help or the version, or stop with the error.
 * FormatServerArgs is tested through that same parser, so the two have to agree on every spelling.
 * The last test holds the usage text against the list of service hosts. No server is started here.
 */
#include "ServerOptions.h"

#include <gtest/gtest.h>

#include "ServiceRoutes.h"

namespace velmora::testing {
namespace {

using namespace velmora::catalogue;

// Mixes "--name value" with "--name=value" in one list, so a value taken from the wrong argument
// would shift all that follow. Options that may be repeated, such as --status, must collect their
// values in the order given.
TEST(ParseServerArgs, ReadsEveryOptionInBothSpellings) {
  ServerOptions o;
  std::string error;
  ASSERT_EQ(ParseServerArgs({"--catalogue",
                             "songs.tsv",
                             "--port=8123",
                             "--delay",
                             "250",
                             "--cut-after=0",
                             "--status",
                             "404:/search?q=artist:",
                             "--status=500:/playlist/",
                             "--file-redirect",
                             "/songs/",
                             "--file-redirect-to",
                             "file:///tmp/x",
                             "--no-content-length=close",
                             "--verbose",
                             "--cut-only",
                             "q=a",
                             "--connection-delay=20",
                             "--pad-html",
                             "30000",
                             "--rate-limit=3/second"},
                            o, error),
            ArgsAction::Run)
      << error;
  EXPECT_EQ(o.cataloguePath, "songs.tsv");
  EXPECT_EQ(o.port, 8123);
  EXPECT_EQ(o.delayMs, 250);
  // 0 is a real value, not a sign that the option is unset: the list also has --cut-only, which is
  // refused without --cut-after, and still it must parse.
  EXPECT_EQ(o.cutAfterBytes, 0u);
  ASSERT_EQ(o.statusRules.size(), 2u);
  EXPECT_EQ(o.statusRules[0].status, 404);
  // Only the first colon separates the code from the prefix, so the one at the end of the prefix
  // stays.
  EXPECT_EQ(o.statusRules[0].prefix, "/search?q=artist:");
  EXPECT_EQ(o.statusRules[1].status, 500);
  EXPECT_EQ(o.fileRedirects, std::vector<std::string>{"/songs/"});
  EXPECT_EQ(o.fileRedirectTarget, "file:///tmp/x");
  EXPECT_EQ(o.bodyLength, BodyLength::Close);
  EXPECT_TRUE(o.verbose);
  EXPECT_EQ(o.cutOnly, std::vector<std::string>{"q=a"});
  EXPECT_EQ(o.connectionDelayMs, 20);
  EXPECT_EQ(o.padHtmlBytes, 30000u);
  EXPECT_EQ(o.rateLimit.requests, 3);
  // The period's name is turned into milliseconds, while the text itself is kept as given in rate.
  EXPECT_EQ(o.rateLimit.windowMs, 1000);
  EXPECT_EQ(o.rateLimit.rate, "3/second");
}

// Every case must give an Error and a message that contains the fragment beside it. Matching
// fragments leaves the rest of the wording free to change.
TEST(ParseServerArgs, RefusesBadValuesSayingWhy) {
  // Besides plain nonsense the list has values just out of range: 70000 is above the highest port,
  // 65535, and 67108865 is one byte more than 64 MiB. "--cut-only q=a" is well formed by itself
  // and fails for what is missing beside it.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--delay"}, "--delay wants a value"},
      {{"--delay", "-1"}, "--delay wants"},
      {{"--delay", "soon"}, "--delay wants"},
      {{"--port", "70000"}, "--port wants"},
      {{"--cut-after", "1k"}, "--cut-after wants"},
      {{"--cut-only", ""}, "--cut-only wants"},
      {{"--connection-delay", "-5"}, "--connection-delay wants"},
      {{"--pad-html", "lots"}, "--pad-html wants"},
      {{"--pad-html", "67108865"}, "--pad-html wants"},
      {{"--cut-only", "q=a"}, "--cut-only needs --cut-after"},
      {{"--status", "404"}, "CODE:PREFIX"},
      {{"--status", "200:/x"}, "CODE:PREFIX"},
      {{"--status", "404:search"}, "starting with \"/\""},
      {{"--file-redirect", "songs"}, "starting with \"/\""},
      {{"--no-content-length", "gzip"}, "\"chunked\" or \"close\""},
      {{"--rate-limit", "0/minute"}, "--rate-limit wants N/PERIOD"},
      {{"--rate-limit", "20"}, "--rate-limit wants N/PERIOD"},
      {{"--rate-limit", "20/week"}, "--rate-limit wants N/PERIOD"},
      {{"--verbose=1"}, "unknown option \"--verbose=1\""},
      {{"songs.tsv"}, "unknown option \"songs.tsv\""},
  };
  for (const auto& c : cases) {
    // Options and error are made anew for each case, so nothing left by an earlier one can satisfy
    // the check.
    ServerOptions o;
    std::string error;
    EXPECT_EQ(ParseServerArgs(c.args, o, error), ArgsAction::Error) << c.args[0];
    EXPECT_NE(error.find(c.says), std::string::npos) << c.args[0] << " gave: " << error;
  }
}

TEST(ParseServerArgs, HelpAndVersionWinOverEverythingElse) {
  ServerOptions o;
  std::string error;
  // "--delay x" would be an error by itself, so this shows that a request for help is not lost
  // behind a bad value before it. An empty list is valid and runs with the defaults.
  EXPECT_EQ(ParseServerArgs({"--delay", "x", "--help"}, o, error), ArgsAction::Help);
  EXPECT_EQ(ParseServerArgs({"--version"}, o, error), ArgsAction::Version);
  EXPECT_EQ(ParseServerArgs({}, o, error), ArgsAction::Run);
}

// The child-process launcher hands options over as flags.
TEST(FormatServerArgs, GivesTheFlagsThatParseBackToTheOptions) {
  // The fields are set to values that are easy to tell apart, so one that is not written, or is
  // written under another option's flag, is noticed after parsing. The prefix "/a:b" checks that a
  // colon inside it survives being joined to the code.
  ServerOptions in;
  in.cataloguePath = "/tmp/songs.tsv";
  in.port = 0;
  in.delayMs = 5;
  in.cutAfterBytes = 77;
  in.cutOnly = {"q=a", "q=b"};
  in.connectionDelayMs = 20;
  in.padHtmlBytes = 1234;
  in.statusRules = {{404, "/a:b"}, {500, "/c"}};
  in.fileRedirects = {"/songs/", "/x"};
  in.fileRedirectTarget = "file:///tmp/y";
  in.bodyLength = BodyLength::Chunked;
  in.verbose = true;
  in.stopWithParent = true;
  // The rate is written from its text. "min" must be understood as a period of 60000 ms like the
  // "minute" used elsewhere, and must come back in the short spelling.
  in.rateLimit = {20, "20/min", 60000};
  ServerOptions out;
  std::string error;
  ASSERT_EQ(ParseServerArgs(FormatServerArgs(in), out, error), ArgsAction::Run) << error;
  EXPECT_EQ(out.cataloguePath, in.cataloguePath);
  EXPECT_EQ(out.delayMs, in.delayMs);
  EXPECT_EQ(out.cutAfterBytes, in.cutAfterBytes);
  EXPECT_EQ(out.cutOnly, in.cutOnly);
  EXPECT_EQ(out.connectionDelayMs, in.connectionDelayMs);
  EXPECT_EQ(out.padHtmlBytes, in.padHtmlBytes);
  ASSERT_EQ(out.statusRules.size(), 2u);
  EXPECT_EQ(out.statusRules[0].prefix, "/a:b");
  EXPECT_EQ(out.fileRedirects, in.fileRedirects);
  EXPECT_EQ(out.fileRedirectTarget, in.fileRedirectTarget);
  EXPECT_EQ(out.bodyLength, in.bodyLength);
  EXPECT_TRUE(out.verbose);
  EXPECT_TRUE(out.stopWithParent);
  EXPECT_EQ(out.rateLimit.requests, 20);
  EXPECT_EQ(out.rateLimit.windowMs, 60000);
  EXPECT_EQ(out.rateLimit.rate, "20/min");
}

// Whoever points an engine at the server finds every host and path it answers in --help.
TEST(ServerUsage, ListsEveryServiceHostAndThePathsItServes) {
  const std::string usage = ServerUsage();
  const std::vector<std::string> hosts = ServiceHosts();
  // The list is compared whole and in order, so a new service host has to be added here as well as
  // to the usage text.
  EXPECT_EQ(hosts, (std::vector<std::string>{"openverse.example", "archive.example",
                                             "jamendo.example", "links.example"}));
  for (const std::string& host : hosts) {
    // The host has to stand on a line of its own, indented by two spaces. One that merely turns up
    // inside an example URL does not count.
    EXPECT_NE(usage.find("\n  " + host + "\n"), std::string::npos) << host;
  }
  for (const char* path :
       {"/v1/audio/?q=QUERY&page_size=N",
        "/advancedsearch.php?q=QUERY%20AND%20mediatype%3A%28audio%20OR%20etree%29",
        "/metadata/IDENTIFIER", "/download/IDENTIFIER/NAME", "/v3.0/tracks/?client_id=ID",
        "/stream/?trackid=ID", "/download/?trackid=ID", "/search?q=QUERY", "/files/NAME",
        "/songs/NAME"}) {
    // The words in capitals are placeholders, searched for exactly as the usage text prints them.
    EXPECT_NE(usage.find(path), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace velmora::testing
