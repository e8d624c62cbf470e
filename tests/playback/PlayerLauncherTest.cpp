// The player's command line, the reading of the player directory, and what is really started:
// recording stand-ins for winamp.exe (in a temporary player directory) and xdg-open (first on
// PATH) show the argument vectors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "playback/PlayerCommand.h"
#include "playback/PlayerDir.h"
#include "playback/PlayerLauncher.h"
#include "support/RecordingProgram.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

using Call = RecordingProgram::Call;

// The player of settings with no command: winamp.exe in winampDir.
PlayerCommand Winamp(const std::string& winampDir) {
  return {winampDir, "", ""};
}

// Saves WINEPREFIX and HOME before a test and puts them back after it. The environment belongs to
// the whole process, so a value set by one test would otherwise reach the next.
class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("WINEPREFIX", wine_);
    Save("HOME", home_);
  }
  void TearDown() override {
    Restore("WINEPREFIX", wine_);
    Restore("HOME", home_);
  }

 private:
  // An unset variable leaves the slot empty, while one set to "" stores an empty string. Restore
  // needs that difference to choose between unsetenv and setenv.
  static void Save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> wine_, home_;
};

using ResolvePlayerDirTest = EnvironmentTest;

TEST_F(ResolvePlayerDirTest, DriveLettersNameTheWinePrefixAndBackslashesReadAsSlashes) {
  struct Case {
    const char* prefix;  // nullptr: WINEPREFIX unset
    const char* stored;
    const char* expected;
  };
  setenv("HOME", "/home/ann", 1);
  // An unset and an empty WINEPREFIX both give .wine in HOME, and a trailing slash on the prefix
  // is not doubled. A letter, a colon and a slash or backslash make a drive path: "E:\" becomes
  // /opt/wine/dosdevices/e:/ with the letter in lower case. "C:" and "C:Winamp" lack the separator
  // and stay as they are; "1:\x" has no letter and gets just its backslash turned.
  const Case cases[] = {
      {nullptr, "C:\\Program Files\\Winamp", "/home/ann/.wine/dosdevices/c:/Program Files/Winamp"},
      {"", "C:\\Program Files\\Winamp", "/home/ann/.wine/dosdevices/c:/Program Files/Winamp"},
      {"/opt/wine", "C:\\Program Files\\Winamp", "/opt/wine/dosdevices/c:/Program Files/Winamp"},
      {"/opt/wine/", "d:/Music/Winamp", "/opt/wine/dosdevices/d:/Music/Winamp"},
      {"/opt/wine", "E:\\", "/opt/wine/dosdevices/e:/"},
      {"/opt/wine", "/usr/local/winamp", "/usr/local/winamp"},
      {"/opt/wine", "players\\winamp", "players/winamp"},
      {"/opt/wine", "C:", "C:"},
      {"/opt/wine", "C:Winamp", "C:Winamp"},
      {"/opt/wine", "1:\\x", "1:/x"},
      {"/opt/wine", "", ""},
  };
  for (const Case& c : cases) {
    if (c.prefix) {
      setenv("WINEPREFIX", c.prefix, 1);
    } else {
      unsetenv("WINEPREFIX");
    }
    EXPECT_EQ(ResolvePlayerDir(c.stored), c.expected) << c.stored;
  }
}

TEST(BuildPlayerArguments, TheTargetIsOneArgumentWhateverItHolds) {
  // The target holds spaces, quotes and shell syntax and must come back byte for byte: it is one
  // element of an argument vector, so no quoting is added.
  const std::string target = "a b \"c\" $(touch x) `y` ; | & *.mp3";
  EXPECT_EQ(BuildPlayerArguments("/opt/w", target, PlayerMode::Play),
            (std::vector<std::string>{"/opt/w/winamp.exe", target}));
  EXPECT_EQ(BuildPlayerArguments("\\opt\\w", target, PlayerMode::Enqueue),
            (std::vector<std::string>{"/opt/w/winamp.exe", "/ADD", target}));
}

TEST(CommandArguments, SplitsLikeADesktopEntryAndPutsTheTargetForU) {
  struct Case {
    const char* command;
    std::vector<std::string> expected;  // for the target "T x"
  };
  // Quotes may open inside a word, and a doubled quote within quotes is a literal one, so """q"""
  // gives "q" with its quotes. An argument that is exactly %U, quoted or not, turns into the
  // target; x%U, %u and %F are plain text, and without a %U argument the target goes at the end. A
  // blank command, an empty program name or %U in the program's place gives an empty vector.
  const Case cases[] = {
      {"audacious -E %U", {"audacious", "-E", "T x"}},
      {"qmmp -e", {"qmmp", "-e", "T x"}},
      {"  vlc   --one-instance\t%U  ", {"vlc", "--one-instance", "T x"}},
      {"\"/opt/my player/run\" %U --x", {"/opt/my player/run", "T x", "--x"}},
      {"p --title=\"a b\" \"\"\"q\"\"\"", {"p", "--title=a b", "\"q\"", "T x"}},
      {"p %U %U", {"p", "T x", "T x"}},
      {"p %u %F x%U", {"p", "%u", "%F", "x%U", "T x"}},
      {"p \"%U\"", {"p", "T x"}},
      {"", {}},
      {"   ", {}},
      {"\"\"", {}},
      {"%U p", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandArguments(c.command, "T x"), c.expected) << c.command;
  }
  // The length 13 covers the whole literal. The target goes in after the command is split, so its
  // own spaces and quotes are not parsed and its \xE9 byte passes unchanged.
  const std::string raw = std::string("caf\xE9 \"$(x)\" -", 13);  // not UTF-8 either
  EXPECT_EQ(CommandArguments("p %U", raw), (std::vector<std::string>{"p", raw}));
}

// A program could read a leading dash as an option; the absolute path starts with a slash instead.
// A dash further on changes nothing, and an empty target stays empty.
TEST(TargetArgument, OnlyATargetLeadingWithADashBecomesAnAbsolutePath) {
  EXPECT_EQ(TargetArgument("-x.mp3"), std::filesystem::absolute("-x.mp3").string());
  EXPECT_EQ(TargetArgument("--help")[0], '/');
  for (const char* kept : {"http://a.example/-x.mp3", "/tmp/-x.m3u", "x-y.mp3", ""}) {
    EXPECT_EQ(TargetArgument(kept), kept);
  }
}

TEST(IsWebUrl, OnlyHttpAndHttps) {
  EXPECT_TRUE(IsWebUrl("http://a.example/x.mp3"));
  EXPECT_TRUE(IsWebUrl("HTTPS://a.example/x.mp3"));
  for (const char* other : {"file:///etc/passwd", "ftp://a/x.mp3", "javascript:alert(1)",
                            "/tmp/x.mp3", "-h", "http:/x", "", "smb://h/x.mp3"}) {
    EXPECT_FALSE(IsWebUrl(other)) << other;
  }
}

// A player directory with a recording winamp.exe and a recording xdg-open first on PATH.
class LaunchTest : public EnvironmentTest {
 protected:
  // The base goes first so that the variables are saved before a test changes them. The player
  // directory starts without a winamp.exe, which InstallPlayer adds. Player and opener record into
  // separate directories, so their calls can be counted apart.
  void SetUp() override {
    EnvironmentTest::SetUp();
    MakeDir(dir.File("player"));
    MakeDir(dir.File("bin"));
    MakeDir(dir.File("player-calls"));
    MakeDir(dir.File("opener-calls"));
    opener.emplace(dir.File("bin/xdg-open"), dir.File("opener-calls"));
    path.emplace(dir.File("bin"));
  }

  void TearDown() override {
    path.reset();
    EnvironmentTest::TearDown();
  }

  static void MakeDir(const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0) << p; }

  RecordingProgram& InstallPlayer(const std::string& playerDir, bool executable = true) {
    player.emplace(playerDir + "/winamp.exe", dir.File("player-calls"), executable);
    return *player;
  }

  // Nothing this process started is left to reap.
  static void ExpectNoChildLeft() {
    errno = 0;
    // With WNOHANG, waitpid gives 0 while a child still runs and a process id for one that has
    // ended unreaped; -1 with ECHILD means there is no child at all. errno is cleared first so
    // that an old ECHILD cannot pass.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }

  // Declared first and so destroyed last, after the programs and the PATH prefix that use paths
  // inside it.
  TempDir dir;
  std::optional<RecordingProgram> player;
  std::optional<RecordingProgram> opener;
  std::optional<PathPrefix> path;
};

TEST_F(LaunchTest, PlayAndEnqueueStartThePlayerWithTheTargetAsOneArgument) {
  InstallPlayer(dir.File("player"));
  const std::string tricky = "http://a.example/my song \"live\" $(touch pwned).mp3";
  LaunchPlayer(Winamp(dir.File("player")), tricky, PlayerMode::Play);
  // The call is read before the second launch, because started programs run on their own and could
  // otherwise record in either order.
  EXPECT_EQ(player->NextCall(), Call{tricky});
  LaunchPlayer(Winamp(dir.File("player")), "/tmp/x y.m3u", PlayerMode::Enqueue);
  EXPECT_EQ(player->NextCall(), (Call{"/ADD", "/tmp/x y.m3u"}));
  EXPECT_EQ(player->Calls().size(), 2u);
  EXPECT_FALSE(FileExists(dir.File("pwned"))) << "no shell saw the target";
  EXPECT_TRUE(opener->Calls().empty());
  ExpectNoChildLeft();
}

TEST_F(LaunchTest, AMissingOrNonExecutablePlayerFallsBackToTheDesktopInEitherMode) {
  LaunchPlayer(Winamp(dir.File("player")), "/tmp/list.m3u", PlayerMode::Enqueue);
  EXPECT_EQ(opener->NextCall(), Call{"/tmp/list.m3u"}) << "the mode plays no part in the fallback";
  InstallPlayer(dir.File("player"), false);
  LaunchPlayer(Winamp(dir.File("player")), "http://a.example/b.mp3", PlayerMode::Play,
               TargetOrigin::WebPage);
  EXPECT_EQ(opener->NextCall(), Call{"http://a.example/b.mp3"});
  EXPECT_EQ(opener->Calls().size(), 2u);
  EXPECT_TRUE(player->Calls().empty());
  ExpectNoChildLeft();
}

// Neither the player nor the desktop gets a page's target that is not an http(s) URL.
TEST_F(LaunchTest, APageTargetThatIsNotAWebUrlGoesNowhere) {
  InstallPlayer(dir.File("player"));
  // Every target takes three ways: a directory with a player, an empty player directory and the
  // opener directly. That makes 4 x 3 = 12 calls that must start nothing.
  for (const char* target : {"file:///etc/passwd", "smb://a.example/s.mp3", "-x.mp3", ""}) {
    LaunchPlayer(Winamp(dir.File("player")), target, PlayerMode::Play, TargetOrigin::WebPage);
    LaunchPlayer(Winamp(""), target, PlayerMode::Play, TargetOrigin::WebPage);
    ShellOpen(target, TargetOrigin::WebPage);
  }
  // A call that does not happen cannot be waited for. These two valid calls come last, and a
  // recorder that holds its one marker alone shows that no earlier call had arrived by then.
  ShellOpen("https://a.example/last.mp3", TargetOrigin::WebPage);  // marker calls
  LaunchPlayer(Winamp(dir.File("player")), "HTTP://a.example/last.mp3", PlayerMode::Play,
               TargetOrigin::WebPage);
  EXPECT_EQ(opener->WaitForCalls(1), std::vector<Call>{Call{"https://a.example/last.mp3"}});
  EXPECT_EQ(player->WaitForCalls(1), std::vector<Call>{Call{"HTTP://a.example/last.mp3"}});
}

TEST(HandOverTarget, WebUrlsAsTheyAreProgramFilesAsAbsolutePathsNothingElse) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string target;
    TargetOrigin origin;
    std::optional<std::string> handed;
  };
  const Case cases[] = {
      {"http://a.example/x.mp3", TargetOrigin::WebPage, "http://a.example/x.mp3"},
      {"Https://a.example/x.mp3", TargetOrigin::WebPage, "Https://a.example/x.mp3"},
      {"file:///etc/passwd", TargetOrigin::WebPage, std::nullopt},
      {"javascript:alert(1)", TargetOrigin::WebPage, std::nullopt},
      {"/tmp/x.m3u", TargetOrigin::WebPage, std::nullopt},
      {"", TargetOrigin::WebPage, std::nullopt},
      {"/tmp/x.m3u", TargetOrigin::ProgramFile, "/tmp/x.m3u"},
      {"http://a.example/x.mp3", TargetOrigin::ProgramFile, "http://a.example/x.mp3"},
      {"list.m3u", TargetOrigin::ProgramFile, here + "/list.m3u"},
      {"smb://a/b.mp3", TargetOrigin::ProgramFile, here + "/smb://a/b.mp3"},
      {"", TargetOrigin::ProgramFile, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HandOverTarget(c.target, c.origin), c.handed) << c.target;
  }
}

TEST_F(LaunchTest, AProgramFileGoesToTheDesktopAsItIs) {
  ShellOpen("/tmp/exported list.m3u");
  const std::vector<Call> calls = opener->WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], Call{"/tmp/exported list.m3u"});
}

TEST_F(LaunchTest, ADriveLetterDirectoryIsFoundInTheWinePrefix) {
  setenv("WINEPREFIX", dir.File("wine").c_str(), 1);
  // The list runs from the outermost directory inwards, as MakeDir makes one level at a time. The
  // drive is c: in lower case because the resolved path has it so.
  for (const char* p :
       {"wine", "wine/dosdevices", "wine/dosdevices/c:", "wine/dosdevices/c:/Program Files",
        "wine/dosdevices/c:/Program Files/Winamp"}) {
    MakeDir(dir.File(p));
  }
  InstallPlayer(dir.File("wine/dosdevices/c:/Program Files/Winamp"));
  LaunchPlayer(Winamp("C:\\Program Files\\Winamp"), "http://a.example/b.mp3", PlayerMode::Enqueue);
  const std::vector<Call> calls = player->WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{"/ADD", "http://a.example/b.mp3"}));
  EXPECT_TRUE(opener->Calls().empty());
}

// A program's path reaches the system as a C string: a player directory holding a NUL would
// be cut there and start whatever the cut name names.
TEST_F(LaunchTest, AnArgumentHoldingANulStartsNothingAndTheTargetGoesToTheDesktop) {
  // This recorder stands at the name left when the path "player-cut", NUL, "/winamp.exe" is cut at
  // the NUL, so a launch by the cut name would show in its calls.
  RecordingProgram cut(dir.File("player-cut"), dir.File("player-calls"));
  LaunchPlayer(Winamp(dir.File("player-cut") + std::string("\0", 1)), "/tmp/x.m3u",
               PlayerMode::Play);
  const std::vector<Call> calls = opener->WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], Call{"/tmp/x.m3u"});
  // A NUL in a later argument is refused too, although the program's own path is whole.
  EXPECT_FALSE(StartDetached({cut.path(), std::string("a\0b", 3)}));
  EXPECT_TRUE(cut.Calls().empty());
  ExpectNoChildLeft();
}

TEST_F(LaunchTest, WithoutADesktopOpenerNothingHappens) {
  const std::string saved = std::getenv("PATH");
  setenv("PATH", dir.File("player").c_str(), 1);  // holds no xdg-open
  ShellOpen("/tmp/x.m3u");
  // The player directory is empty, so this launch falls back to the opener, which PATH no longer
  // finds.
  LaunchPlayer(Winamp(dir.File("player")), "/tmp/x.m3u", PlayerMode::Play);
  setenv("PATH", saved.c_str(), 1);
  ExpectNoChildLeft();
  EXPECT_TRUE(opener->Calls().empty());
}

}  // namespace
}  // namespace velmora::testing
