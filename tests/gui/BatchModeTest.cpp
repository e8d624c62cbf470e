// The headless batch mode of the program itself, run as a child process with no display.
#include <QProcess>
#include <QProcessEnvironment>

#include "CatalogueServer.h"
#include "GuiTestSupport.h"
#include "config/ConfigFile.h"

namespace velmora::testing {
namespace {

// A status of -1 stands for a child that did not exit normally, which keeps it apart from the exit
// codes 0, 1 and 2 tested below.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class BatchModeTest : public GuiTest {
 protected:
  // The catalogue has to be on disk before the server starts with its path. A failed start is
  // fatal here, so the test body is then not run.
  void SetUp() override {
    GuiTest::SetUp();
    WriteFile(dir.File("catalogue.tsv"),
              "Test Artist\tKeeper\t100\t.mp3\n"
              "Test Artist\tToo Short\t50\t.mp3\n"
              "Band\tOther Song\t300\t.mp3\n");
    catalogue::ServerOptions options;
    options.cataloguePath = dir.File("catalogue.tsv");
    server = std::make_unique<catalogue::CatalogueServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
  }

  // Runs the program in the test's own directory, so relative names such as list.txt resolve
  // there, and collects its exit code and both output streams. The wait uses EXPECT because the
  // fatal ASSERT macros need a function that returns void.
  Outcome Run(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Requests for the example host reach the local catalogue server through this proxy setting.
    // An inherited no_proxy could exempt hosts from it, so that is removed.
    env.insert("http_proxy", QString("http://127.0.0.1:%1").arg(server->Port()));
    env.remove("no_proxy");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    process.start(QString::fromLatin1(VELMORA_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  // Run() reads the port from here, so the server has to stay alive for the whole test.
  std::unique_ptr<catalogue::CatalogueServer> server;
};

// With the first and fourth engines on, the first keeps one of two tracks (the 50 second one is
// dropped) and the fourth keeps both with an unknown length of -1. That gives 1/2 plus 2/2, shown
// as 3/4. A term without hits is still printed, and the CR of the list's line ends does not reach
// the labels.
TEST_F(BatchModeTest, PrintsTheSearchedTreeInTreeOrder) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, false, false, true};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Test Artist\r\nnothing at all\r\n");

  const Outcome outcome = Run({"--batch", "list.txt"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string keeper = "http://files.velmora.example/songs/Test%20Artist%20-%20Keeper.mp3";
  const std::string shortOne =
      "http://files.velmora.example/songs/Test%20Artist%20-%20Too%20Short.mp3";
  EXPECT_EQ(outcome.out,
            "Test Artist (3/4)\n"
            "\t100\tTest Artist - Keeper.mp3\t" +
                keeper +
                "\n"
                "\t-1\tTest Artist - Keeper\t" +
                keeper +
                "\n"
                "\t-1\tTest Artist - Too Short\t" +
                shortOne +
                "\n"
                "nothing at all (0/0)\n");
}

// No configuration is written beforehand, and the last check shows that the run did not create
// one.
TEST_F(BatchModeTest, AFirstRunTakesTheDefaultsAndWritesNothing) {
  WriteFile(dir.File("list.txt"), "Band\r\n");
  const Outcome outcome = Run({"--batch", "list.txt"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Only the artist-restricted engine is on by default.
  EXPECT_EQ(outcome.out,
            "Band (1/1)\n"
            "\t300\tBand - Other "
            "Song.mp3\thttp://files.velmora.example/songs/Band%20-%20Other%20Song.mp3\n");
  EXPECT_FALSE(FileExists(ConfigPath()));
}

// Each case must leave standard output empty. The file list.txt is not created here, so the usage
// message cannot depend on reading it.
TEST_F(BatchModeTest, BadArgumentsAndUnreadableListsEndWithStatusTwo) {
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"--batch", "missing.txt"}, "missing.txt"},
      {{"--batch", "."}, "Is a directory"},
      {{"--batch"}, "usage"},
      {{"--batch", "a.txt", "b.txt"}, "usage"},
      {{"--frobnicate"}, "unknown argument"},
      {{"--batch", "list.txt", "--export"}, "usage"},
      {{"--batch", "list.txt", "--output", "x.m3u"}, "usage"},
  };
  WriteConfig(SettingsValues::FirstRunDefaults());
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(BatchModeTest, ExportWritesEveryResultAsThePlaylistExportWould) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, false, false, false};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Test Artist\r\nnothing at all\r\nBand\r\n");
  // The old content is longer than the expected playlist, so leftover bytes would show if the file
  // were overwritten without being cut to its new length.
  WriteFile(dir.File("out.m3u"), std::string(1000, 'x'));

  const Outcome outcome = Run({"--batch", "list.txt", "--export", "out.m3u"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The term without hits leaves no entry, and lines end in CR LF, unlike the printed tree.
  EXPECT_EQ(ReadFile(dir.File("out.m3u")),
            "#EXTM3U\r\n"
            "#EXTINF:100,Test Artist - Keeper.mp3\r\n"
            "http://files.velmora.example/songs/Test%20Artist%20-%20Keeper.mp3\r\n"
            "#EXTINF:300,Band - Other Song.mp3\r\n"
            "http://files.velmora.example/songs/Band%20-%20Other%20Song.mp3\r\n");
  EXPECT_NE(outcome.out.find("Test Artist (1/2)\n"), std::string::npos) << "the tree is printed";
}

// Status 1 separates a failed export from the bad arguments and unreadable lists that give 2. The
// message must hold both the path as typed and the system's reason.
TEST_F(BatchModeTest, AnExportFileThatCannotBeWrittenEndsWithStatusOne) {
  WriteConfig(SettingsValues::FirstRunDefaults());
  WriteFile(dir.File("list.txt"), "Band\r\n");
  const Outcome outcome = Run({"--batch", "list.txt", "--export", "missing/out.m3u"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("missing/out.m3u"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
  EXPECT_FALSE(FileExists(dir.File("missing/out.m3u")));
}

}  // namespace
}  // namespace velmora::testing
