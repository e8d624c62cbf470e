// What each player gets from the hand-overs: recording stand-ins named like the real players
// (and xdg-open) are all of PATH, so every argument vector is seen exactly; the hand-over
// playlists land in a cache folder of the test's own.
#include "playback/HandOver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "playback/PlayerLauncher.h"
#include "playback/PlayerPresets.h"
#include "playback/Playlist.h"
#include "playback/PlaylistCache.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnv.h"
#include "support/StoreRows.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

using Call = RecordingProgram::Call;

// The three hits differ in length value, host and scheme, so a playlist with a hit missing,
// repeated or out of order never compares equal. The %20 in the first URL has to reach a player
// still encoded, as the tests compare it unchanged.
const SearchResult kHitA1{120, "A one", "http://a.example/A%20one.mp3"};
const SearchResult kHitA2{-1, "A two", "https://a.example/two.mp3"};
const SearchResult kHitB1{300, "B one", "http://b.example/one.mp3"};

class HandOverTest : public ::testing::Test {
 protected:
  // The cache folder is left unmade on purpose: tests check that a hand-over creates it, or put a
  // plain file in its place.
  void SetUp() override {
    std::filesystem::create_directories(dir.File("bin"));
    std::filesystem::create_directories(dir.File("home"));
    FillStore(store, {{"Term A", {kHitA1, kHitA2}}, {"Term B", {kHitB1}}});
    opener = &StandIn("xdg-open");
  }

  // A stand-in named name in the folder that is PATH.
  RecordingProgram& StandIn(const std::string& name) {
    std::filesystem::create_directories(dir.File("calls/" + name));
    // try_emplace builds nothing when the name is known: asking for xdg-open again returns the
    // recorder SetUp made, with the calls it already holds.
    return programs.try_emplace(name, dir.File("bin/" + name), dir.File("calls/" + name))
        .first->second;
  }

  std::string Cache() const { return dir.File("cache/velmora"); }

  // The hand-over playlists in the cache folder, oldest first.
  std::vector<std::string> CachedPlaylists() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload a missing folder, or a file where the folder should be, gives
    // an empty list instead of an exception, so "no playlist was written" can be tested as
    // empty().
    for (const auto& entry : std::filesystem::directory_iterator(Cache(), error)) {
      names.push_back(entry.path().string());
    }
    // Directory order is unspecified. Sorting by name gives oldest first only because hand-over
    // names sort in the order they are made; callers rely on that when they take back() as the
    // newest, and must know that the list is not empty.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Stays the first member: the ones below are initialised in declaration order and take their
  // paths from it.
  TempDir dir;
  ScopedEnv path_{"PATH", dir.File("bin")};
  ScopedEnv home_{"HOME", dir.File("home")};
  ScopedEnv cache_{"XDG_CACHE_HOME", dir.File("cache")};
  ScopedEnv wine_{"WINEPREFIX", dir.File("wine")};  // no Wine: the prefix is not there
  ResultStore store;
  std::map<std::string, RecordingProgram> programs;
  RecordingProgram* opener = nullptr;
};

// The flags are written out here, not taken from the preset table, so a wrong flag there
// fails.
TEST_F(HandOverTest, EachPresetGetsTheHitsUrlAndANewCachePlaylistWithItsOwnFlags) {
  // Both flag lists leave out the target, which the test appends itself, since each preset puts it
  // last.
  struct Case {
    PlayerPreset preset;
    const char* program;
    Call playFlags;
    Call enqueueFlags;
  };
  const Case cases[] = {
      {kLinuxPlayers[0], "audacious", {"-E"}, {"-e"}},
      {kLinuxPlayers[1], "vlc", {"--one-instance"}, {"--one-instance", "--playlist-enqueue"}},
      {kLinuxPlayers[2], "strawberry", {"--load", "--play"}, {"--append"}},
      {kLinuxPlayers[3], "clementine", {"--load", "--play"}, {"--append"}},
      {kLinuxPlayers[4], "qmmp", {}, {"-e"}},
      {kLinuxPlayers[5], "deadbeef", {}, {"--queue"}},
      {kDesktopPreset, "xdg-open", {}, {}},
  };
  auto with = [](Call flags, const std::string& target) {
    flags.push_back(target);
    return flags;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RecordingProgram& player = StandIn(c.program);
    // Counted per case because xdg-open's recorder is shared with the fixture: an earlier preset
    // that fell back to the desktop would already have left calls there.
    const std::size_t before = player.Calls().size();
    // The Winamp directory is filled in although it leads nowhere without a Wine prefix, so the
    // case also shows that a preset's command is used when both are set.
    const PlayerCommand command{"C:\\Program Files\\Winamp", std::string(c.preset.play),
                                std::string(c.preset.enqueue)};
    SendResultToPlayer(command, kHitA1, PlayerMode::Play);
    // Looked up before the player's call is read, so the playlist has to be on disk by the time
    // SendResultToPlayer returns.
    const std::string hitList = CachedPlaylists().back();
    EXPECT_EQ(player.NextCall(), with(c.playFlags, hitList));
    SendResultToPlayer(command, kHitB1, PlayerMode::Enqueue);
    const std::string otherHitList = CachedPlaylists().back();
    EXPECT_NE(otherHitList, hitList) << "each hand-over has a playlist of its own";
    EXPECT_EQ(player.NextCall(), with(c.enqueueFlags, otherHitList));
    ASSERT_EQ(SendPlaylistToPlayer(command, HitsOf(store, 0), PlayerMode::Play), std::nullopt);
    const std::string termList = CachedPlaylists().back();
    EXPECT_EQ(player.NextCall(), with(c.playFlags, termList));
    ASSERT_EQ(SendPlaylistToPlayer(command, AllResults(store), PlayerMode::Enqueue), std::nullopt);
    const std::string allList = CachedPlaylists().back();
    EXPECT_NE(allList, termList) << "each hand-over has a playlist of its own";
    EXPECT_EQ(player.NextCall(), with(c.enqueueFlags, allList));
    // Exactly four hand-overs, four starts: a player launched twice for one of them would show
    // here.
    EXPECT_EQ(player.Calls().size(), before + 4);
    // Read only after all four hand-overs, so a later one that overwrote an earlier list would
    // fail. They must be read within the case, though: seven cases write 28 playlists and the
    // cache keeps 20.
    EXPECT_EQ(ReadFile(hitList), FormatPlaylist({kHitA1})) << "one hit, with its title";
    EXPECT_EQ(ReadFile(otherHitList), FormatPlaylist({kHitB1}));
    EXPECT_EQ(ReadFile(termList), FormatPlaylist({kHitA1, kHitA2}));
    EXPECT_EQ(ReadFile(allList), FormatPlaylist({kHitA1, kHitA2, kHitB1}));
  }
}

// Winamp takes one hit as its bare URL; so does a player command when no playlist can be
// written for it, so the hit still plays.
TEST_F(HandOverTest, WinampOrAPlayerWithoutACacheFolderGetsAHitsUrl) {
  std::filesystem::create_directories(dir.File("winamp"));
  std::filesystem::create_directories(dir.File("calls/winamp"));
  // Built directly and not through StandIn, because winamp.exe is found through the configured
  // directory and not through PATH.
  RecordingProgram winamp(dir.File("winamp/winamp.exe"), dir.File("calls/winamp"));
  // The play command is empty and the enqueue command is not. Each mode looks at its own command,
  // so Play goes to Winamp and qmmp stays out of it.
  SendResultToPlayer({dir.File("winamp"), "", "qmmp -e %U"}, kHitA1, PlayerMode::Play);
  EXPECT_EQ(winamp.WaitForCalls(1), std::vector<Call>{Call{kHitA1.url}});

  RecordingProgram& qmmp = StandIn("qmmp");
  // A plain file named cache makes it impossible to create cache/velmora below it, whatever the
  // user's permissions.
  WriteFile(dir.File("cache"), "a file where the cache folder should be");
  SendResultToPlayer({"", "qmmp %U", ""}, kHitB1, PlayerMode::Play);
  EXPECT_EQ(qmmp.WaitForCalls(1), std::vector<Call>{Call{kHitB1.url}});
  EXPECT_TRUE(opener->Calls().empty());
}

// A link of another scheme (from a page or a service's answer) reaches no player and not the
// desktop: neither alone, nor in a playlist, nor through the launcher itself.
TEST_F(HandOverTest, ALinkThatIsNotHttpReachesNoPlayer) {
  std::filesystem::create_directories(dir.File("winamp"));
  std::filesystem::create_directories(dir.File("calls/winamp"));
  RecordingProgram winamp(dir.File("winamp/winamp.exe"), dir.File("calls/winamp"));
  RecordingProgram& vlc = StandIn("vlc");
  // The first three have a scheme other than http or https, the last two have none; "-rf.mp3"
  // would also read as an option if it were passed on as it is.
  const std::vector<SearchResult> bad = {
      {100, "passwd", "file:///etc/passwd"},
      {100, "share", "smb://attacker.example/share/song.mp3"},
      {100, "script", "javascript:alert(1)"},
      {100, "relative", "song.mp3"},
      {100, "dashed", "-rf.mp3"},
  };
  // One command for each route a hit can take: the desktop preset, Winamp, a player's own command,
  // and nothing configured.
  const PlayerCommand players[] = {
      {"", std::string(kDesktopPreset.play), std::string(kDesktopPreset.enqueue)},
      {dir.File("winamp"), "", ""},
      {"", "vlc %U", "vlc --playlist-enqueue %U"},
      {"", "", ""},  // no player: the desktop
  };
  for (const PlayerCommand& player : players) {
    for (const SearchResult& hit : bad) {
      SCOPED_TRACE(hit.url);
      SendResultToPlayer(player, hit, PlayerMode::Play);
      SendResultToPlayer(player, hit, PlayerMode::Enqueue);
      // These two calls skip the playlist step, so the launcher has to refuse the link itself.
      // WebPage marks the target as coming from outside; a ProgramFile target may be a plain path.
      LaunchPlayer(player, hit.url, PlayerMode::Play, TargetOrigin::WebPage);
      ShellOpen(hit.url, TargetOrigin::WebPage);
    }
  }
  EXPECT_TRUE(CachedPlaylists().empty()) << "no playlist was written for them";
  // A playlist holds only the hits that may be played.
  std::vector<SearchResult> mixed = bad;
  // The good hit goes last, behind five refused ones, so stopping at the first bad link would lose
  // it.
  mixed.push_back(kHitA1);
  ASSERT_EQ(SendPlaylistToPlayer(players[2], mixed, PlayerMode::Play), std::nullopt);
  ASSERT_EQ(vlc.WaitForCalls(1).size(), 1u);
  ASSERT_EQ(CachedPlaylists().size(), 1u);
  EXPECT_EQ(ReadFile(CachedPlaylists()[0]), FormatPlaylist({kHitA1}));
  // Marker calls: anything started before them would be recorded first.
  SendResultToPlayer(players[1], kHitB1, PlayerMode::Play);
  ShellOpen(kHitB1.url, TargetOrigin::WebPage);
  EXPECT_EQ(winamp.WaitForCalls(1), std::vector<Call>{Call{kHitB1.url}});
  EXPECT_EQ(opener->WaitForCalls(1), std::vector<Call>{Call{kHitB1.url}});
  // The one call is the mixed playlist's; none of the refused hits started vlc before or after it.
  EXPECT_EQ(vlc.Calls().size(), 1u);
}

// No shell sees a command or a target: blanks, quotes and $(...) stay inside their argument,
// and a target that looks like an option reaches the player as an absolute path.
TEST_F(HandOverTest, TargetsStayOneArgumentAndNeverReadAsAnOption) {
  std::filesystem::create_directories(dir.File("my apps"));
  std::filesystem::create_directories(dir.File("calls/custom"));
  RecordingProgram custom(dir.File("my apps/my player"), dir.File("calls/custom"));
  RecordingProgram& qmmp = StandIn("qmmp");
  const std::string tricky = "http://a.example/my song \"live\" $(touch pwned) `x`.mp3";
  const std::string dashed = "-rf $(touch pwned).mp3";
  // The quoted program path holds a blank, quotes inside an argument group its words and vanish
  // (--title="a b" becomes --title=a b), and three quotes in a row leave one literal quote, so the
  // last argument arrives as --then="q".
  const PlayerCommand command{
      "", "\"" + custom.path() + "\" --title=\"a b\" %U --then=\"\"\"q\"\"\"", "qmmp -e"};
  // The target has quotes and blanks of its own. They survive because %U is replaced after the
  // command is split, not before.
  LaunchPlayer(command, tricky, PlayerMode::Play, TargetOrigin::WebPage);
  EXPECT_EQ(custom.NextCall(), (Call{"--title=a b", tricky, "--then=\"q\""}));
  // A relative path of the program's own is made absolute, so it begins with a slash and not with
  // the dash.
  LaunchPlayer(command, dashed, PlayerMode::Play, TargetOrigin::ProgramFile);
  EXPECT_EQ(custom.NextCall(),
            (Call{"--title=a b", std::filesystem::absolute(dashed).string(), "--then=\"q\""}));
  LaunchPlayer(command, tricky, PlayerMode::Enqueue, TargetOrigin::WebPage);
  EXPECT_EQ(qmmp.NextCall(), (Call{"-e", tricky})) << "without %U the target comes last";
  EXPECT_EQ(custom.Calls().size(), 2u);
  EXPECT_FALSE(FileExists(dir.File("pwned")));
  EXPECT_TRUE(opener->Calls().empty());
}

TEST_F(HandOverTest, APlayerThatIsNotThereFallsBackToTheDesktop) {
  const PlayerCommand vlc{"", "vlc --one-instance %U", "vlc --one-instance --playlist-enqueue %U"};
  SendResultToPlayer(vlc, kHitA1, PlayerMode::Enqueue);
  EXPECT_EQ(opener->NextCall(), Call{CachedPlaylists().back()}) << "the hit's own playlist";
  ASSERT_EQ(SendPlaylistToPlayer(vlc, HitsOf(store, 0), PlayerMode::Play), std::nullopt);
  EXPECT_EQ(opener->NextCall(), Call{CachedPlaylists().back()});
  // A pair of quotes parses to an empty program name, which counts as no player. The blank in the
  // path must not split it into two arguments.
  LaunchPlayer({"", "\"\"", ""}, "/tmp/no program.m3u", PlayerMode::Play);  // names none
  EXPECT_EQ(opener->NextCall(), Call{"/tmp/no program.m3u"});
  EXPECT_EQ(opener->Calls().size(), 3u);
  // Two and not three: LaunchPlayer passes on the path it is given and writes no playlist.
  EXPECT_EQ(CachedPlaylists().size(), 2u);
}

// Without Wine (or with no Winamp directory at all) and no command, a term still plays: the
// desktop opens a cache playlist instead of an error about winamp.m3u.
TEST_F(HandOverTest, WithoutWineOrCommandATermOpensACachePlaylistOnTheDesktop) {
  // Both count as no Winamp: a Windows path with no Wine prefix to resolve it in, and an empty
  // setting.
  for (const char* winampDir : {"C:\\Program Files\\Winamp", ""}) {
    SCOPED_TRACE(winampDir);
    const PlayerCommand none{winampDir, "", ""};
    ASSERT_EQ(SendPlaylistToPlayer(none, HitsOf(store, 0), PlayerMode::Enqueue), std::nullopt);
    EXPECT_EQ(opener->NextCall(), Call{CachedPlaylists().back()});
    EXPECT_EQ(ReadFile(CachedPlaylists().back()), FormatPlaylist({kHitA1, kHitA2}));
  }
  EXPECT_EQ(PlayerPlaylistPath(""), "") << "an empty directory is no directory, not \"/\"";
}

// Winamp is handed a playlist in its own directory, under a fixed name. As in the single-hit test,
// the enqueue command plays no part in Play mode.
TEST_F(HandOverTest, AWritableWinampDirectoryGetsWinampM3uAndNoCachePlaylist) {
  std::filesystem::create_directories(dir.File("winamp"));
  std::filesystem::create_directories(dir.File("calls/winamp"));
  RecordingProgram winamp(dir.File("winamp/winamp.exe"), dir.File("calls/winamp"));
  const PlayerCommand command{dir.File("winamp"), "", "qmmp -e %U"};
  ASSERT_EQ(SendPlaylistToPlayer(command, AllResults(store), PlayerMode::Play), std::nullopt);
  const std::vector<Call> calls = winamp.WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], Call{dir.File("winamp/winamp.m3u")});
  EXPECT_EQ(ReadFile(dir.File("winamp/winamp.m3u")), FormatPlaylist({kHitA1, kHitA2, kHitB1}));
  EXPECT_TRUE(CachedPlaylists().empty());
}

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one fails
// the comparison too. If stat fails, the zeroed struct gives mode 0, which matches no expected
// mode.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(HandOverTest, TheCacheFolderIsPrivateAndKeepsTheNewest20Playlists) {
  StandIn("qmmp");
  // With a mask of 0 nothing is taken off the mode asked for, so 0700 can only come from the code
  // that makes the folders.
  const mode_t previous = umask(0);  // the folders' mode does not depend on the umask
  ASSERT_EQ(SendPlaylistToPlayer({"", "qmmp %U", ""}, HitsOf(store, 0), PlayerMode::Play),
            std::nullopt);
  umask(previous);
  EXPECT_EQ(ModeOf(dir.File("cache")), 0700u) << "a missing $XDG_CACHE_HOME is made too";
  EXPECT_EQ(ModeOf(Cache()), 0700u);
  WriteFile(Cache() + "/notes.txt", "mine");
  // Shares the start of its name with the hand-over files but is no .m3u; clearing out by that
  // prefix alone would delete it.
  WriteFile(Cache() + "/handover-mine.txt", "mine");
  // Starts with three entries, the first playlist and the two text files, as CachedPlaylists lists
  // whatever is in the folder.
  std::vector<std::string> written = {CachedPlaylists()};
  for (int i = 0; i < 24; ++i) {
    const CachedPlaylist playlist = WriteCachedPlaylist({kHitB1});
    ASSERT_EQ(playlist.error, std::nullopt);
    // The list still holds names whose files have since been removed, so a freed name may not be
    // used again either.
    EXPECT_EQ(std::count(written.begin(), written.end(), playlist.path), 0) << "a new name";
    written.push_back(playlist.path);
  }
  std::vector<std::string> kept;
  for (const std::string& path : CachedPlaylists()) {
    if (path.ends_with(".m3u")) kept.push_back(path);
  }
  // 25 playlists were written, so the five oldest are gone: the first one and those of i = 0 to 3.
  // The comparison also proves that names sort by age, as kept is in name order and written in
  // order of creation.
  EXPECT_EQ(kept, std::vector<std::string>(written.end() - 20, written.end()));
  EXPECT_EQ(ReadFile(Cache() + "/notes.txt"), "mine") << "other files stay";
  EXPECT_EQ(ReadFile(Cache() + "/handover-mine.txt"), "mine");
}

TEST_F(HandOverTest, APlaylistThatCannotBeWrittenAnywhereStartsNothing) {
  WriteFile(dir.File("cache"), "a file where the cache folder should be");
  const std::optional<PlaylistFailure> failure =
      SendPlaylistToPlayer({"", "", ""}, AllResults(store), PlayerMode::Play);
  ASSERT_NE(failure, std::nullopt);
  // The failure names the folder that could not be made, not a playlist inside it.
  EXPECT_EQ(failure->path, Cache());
  EXPECT_EQ(failure->reason, std::generic_category().message(ENOTDIR));
  // With no playlist possible, this hit goes to the desktop as its bare URL. It must be the only
  // call recorded: anything the failed hand-over had started would stand before it.
  SendResultToPlayer({"", "", ""}, kHitA1, PlayerMode::Play);  // a marker call
  EXPECT_EQ(opener->WaitForCalls(1), std::vector<Call>{Call{kHitA1.url}});
}

TEST(PlaylistCacheDir, IsXdgCacheHomesOrElseTheHomeFoldersCache) {
  struct Case {
    std::optional<std::string> cache;
    std::optional<std::string> home;
    std::string expected;
  };
  // A trailing slash is not doubled, and an empty or relative XDG_CACHE_HOME counts as unset. When
  // HOME is relative as well, there is no folder to use and the result is empty.
  const Case cases[] = {
      {"/var/tmp/c", "/home/ann", "/var/tmp/c/velmora"},
      {"/var/tmp/c/", "/home/ann", "/var/tmp/c/velmora"},
      {std::nullopt, "/home/ann", "/home/ann/.cache/velmora"},
      {"", "/home/ann", "/home/ann/.cache/velmora"},
      {"relative/cache", "/home/ann", "/home/ann/.cache/velmora"},
      {std::nullopt, "relative", ""},
  };
  for (const Case& c : cases) {
    // Scoped to the loop body, so one row's values do not reach the next; nullopt stands for a
    // variable that is not set, which differs from one set to nothing.
    ScopedEnv cache("XDG_CACHE_HOME", c.cache);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(PlaylistCacheDir(), c.expected) << c.cache.value_or("(unset)");
  }
}

}  // namespace
}  // namespace velmora::testing
