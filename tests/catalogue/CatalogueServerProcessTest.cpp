// The server program as a child process.
#include "CatalogueServerProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "catalogue/CurlFetch.h"
#include "catalogue/PageScan.h"
#include "engines/EngineIndex.h"
#include "engines/QueryUrl.h"
#include "support/EngineUrls.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

using catalogue::CatalogueServerProcess;
using catalogue::ServerOptions;

// The program's whole output for args, and its exit code.
std::string RunProgram(const std::string& args, int& exitCode) {
  // A shell runs this line, so args is split at blanks. 2>&1 puts error messages into the same
  // pipe, where the tests look for them.
  const std::string command = CatalogueServerProcess::DefaultExecutable() + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  // Reads until the program closes its end, before pclose, so the output is whole. Appending just
  // n bytes keeps old buffer content out of a short last read.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  // A program ended by a signal has no exit code; -1 keeps it apart from the codes 0, 1 and 2 the
  // tests expect.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

TEST(CatalogueServerProcess, ServesThroughTheProxySettingAndStopsCleanly) {
  CatalogueServerProcess server;
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  ASSERT_GT(server.Port(), 0);
  UseProxyOnPort(server.Port());
  const Fetched page = CurlGet(EngineQueryUrl(MakeQueryText("harbour"), TrackIndex, 1));
  EXPECT_EQ(page.code, CURLE_OK);
  EXPECT_EQ(ScanTrackIndexPage(page.body).size(), 4u);
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_EQ(server.Stop(), -1);  // once stopped, nothing is left to stop
  EXPECT_NE(CurlGet(EngineQueryUrl("harbour", TrackIndex, 1)).code, CURLE_OK);
}

TEST(CatalogueServerProcess, InterruptEndsItCleanlyToo) {
  CatalogueServerProcess server;
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  // The signal is not waited for, so Stop may meet a program that is still running or one that has
  // already ended; both must give 0.
  kill(server.Pid(), SIGINT);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(CatalogueServerProcess, HandsItsOptionsToTheProgram) {
  TempDir dir;
  WriteFile(dir.File("songs.tsv"), "Only Band\tOnly Song\t100\t.mp3\n");
  ServerOptions options;
  options.cataloguePath = dir.File("songs.tsv");
  options.statusRules = {{500, "/playlist/"}};
  CatalogueServerProcess server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  UseProxyOnPort(server.Port());
  EXPECT_EQ(ScanTrackIndexPage(CurlGet(EngineQueryUrl("only", TrackIndex, 1)).body).size(), 1u);
  EXPECT_EQ(CurlGet(EngineQueryUrl("harbour", TrackIndex, 1)).body.find("Playtime"),
            std::string::npos);
  EXPECT_EQ(CurlGet(EngineQueryUrl("only", BlogPlaylists, 1)).status, 500);
}

TEST(CatalogueServerProcess, ReportsAProgramThatEndsBeforeGivingItsPort) {
  ServerOptions options;
  options.cataloguePath = "/nonexistent/songs.tsv";
  CatalogueServerProcess server(options);
  std::string error;
  EXPECT_FALSE(server.Start(error));
  EXPECT_NE(error.find("exit code 1"), std::string::npos) << error;
  // A program that cannot be run must be told apart from one that ran and ended early with code 1.
  CatalogueServerProcess missing({}, "/nonexistent/velmora-catalogue-server");
  EXPECT_FALSE(missing.Start(error));
  EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
}

// Exit codes are part of what is checked: 0 for an answered question, 2 for a wrong command line,
// 1 for a catalogue that cannot be read.
TEST(CatalogueServerProgram, AnswersHelpVersionAndBadFlags) {
  int code = -1;
  EXPECT_NE(RunProgram("--help", code).find("--cut-after N"), std::string::npos);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RunProgram("--version", code), "velmora-catalogue-server 1.0\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(RunProgram("--delay", code).find("--delay wants a value"), std::string::npos);
  EXPECT_EQ(code, 2);
  EXPECT_NE(RunProgram("--catalogue /nonexistent.tsv", code).find("/nonexistent.tsv"),
            std::string::npos);
  EXPECT_EQ(code, 1);
}

}  // namespace
}  // namespace velmora::testing
