// Where the settings live: the start directory's config.ini, --config's folder, or the XDG
// folder, and another program's config.ini passed over.
#include "config/ConfigPlace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/ConfigFile.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;

// A complete INI text with CRLF line ends; the write test compares it byte for byte, so even a
// change of line ends would show.
constexpr char kForeign[] = "[General]\r\ngeometry=@ByteArray(\\x1)\r\n\r\n";

// A start directory, a home and an XDG config folder of the test's own.
class ConfigPlaceTest : public ::testing::Test {
 protected:
  // Only the start directory is made here. The home and XDG folders stay absent, which lets the
  // tests see whether the code under test creates them.
  ConfigPlaceTest() { std::filesystem::create_directories(Start()); }
  std::string Start() const { return dir.File("start"); }
  std::string Xdg() const { return dir.File("xdg/velmora"); }
  std::string HomeConfig() const { return dir.File("home/.config/velmora"); }

  // Must stay above the two variables below: members are initialised in declaration order, and
  // both call dir.File().
  TempDir dir;
  ScopedEnv home_{"HOME", dir.File("home")};
  ScopedEnv xdg_{"XDG_CONFIG_HOME", dir.File("xdg")};
};

struct PlaceCase {
  const char* name;
  const char* startFile;                 // the start directory's config.ini; null: none
  std::optional<std::string> configDir;  // --config, relative to the start directory
  const char* chosenFile;                // config.ini in start/chosen; null: none
  const char* expectedDir;               // under the test's folder
  // True when place.passedOver must name the foreign file, false when it must be empty.
  bool passedOver;
};

TEST_F(ConfigPlaceTest, TheStartDirectoryThenTheXdgFolderAndConfigChoosesItsOwn) {
  // The cases keep pointers from mine.c_str(), so this string has to outlive the table and stay
  // unchanged.
  const std::string mine = FormatConfigText(SettingsValues{});
  const PlaceCase cases[] = {
      {"none anywhere: the XDG folder", nullptr, std::nullopt, nullptr, "xdg/velmora", false},
      {"the start directory's", mine.c_str(), std::nullopt, nullptr, "start", false},
      {"an empty one is Velmora's to write", "", std::nullopt, nullptr, "start", false},
      {"one of unknown entries is Velmora's", "(int)x=\"1\"", std::nullopt, nullptr, "start",
       false},
      {"another program's gives way", kForeign, std::nullopt, nullptr, "xdg/velmora", true},
      {"--config wins over the start directory", mine.c_str(), "chosen", nullptr, "start/chosen",
       false},
      {"--config's folder with its own file", nullptr, "chosen", mine.c_str(), "start/chosen",
       false},
      {"--config's folder with another program's file", nullptr, "chosen", kForeign, "xdg/velmora",
       true},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty start directory, or a config.ini from the case before would
    // decide this one. The chosen folder is made even for cases without --config.
    std::filesystem::remove_all(Start());
    std::filesystem::create_directories(Start() + "/chosen");
    if (c.startFile) WriteFile(Start() + "/config.ini", c.startFile);
    if (c.chosenFile) WriteFile(Start() + "/chosen/config.ini", c.chosenFile);
    const ConfigPlace place = ChooseConfigPlace(Start(), c.configDir);
    EXPECT_EQ(place.dir, dir.File(c.expectedDir));
    EXPECT_EQ(place.configPath, dir.File(c.expectedDir) + "/config.ini");
    // A foreign file in the chosen folder is the one reported: the last case expects
    // start/chosen/config.ini, while the kForeign start file expects start/config.ini.
    const std::string passed =
        c.chosenFile ? Start() + "/chosen/config.ini" : Start() + "/config.ini";
    EXPECT_EQ(place.passedOver, c.passedOver ? passed : "");
  }
  // Checked after the whole table, since three of its cases choose xdg/velmora and any of them
  // could have made it.
  EXPECT_FALSE(std::filesystem::exists(Xdg())) << "choosing makes no folder";
}

TEST_F(ConfigPlaceTest, AnAbsoluteConfigFolderIsTakenAsItIs) {
  // The folder is never created, so the choice cannot depend on its being there.
  EXPECT_EQ(ChooseConfigPlace(Start(), dir.File("elsewhere")).dir, dir.File("elsewhere"));
}

// A link there, even one whose file is gone, is the older versions' place all the same.
TEST_F(ConfigPlaceTest, ADanglingLinkInTheStartDirectoryKeepsItsPlace) {
  // Nothing creates gone.ini, so a check that follows the link would find no file and choose the
  // XDG folder instead.
  ASSERT_EQ(symlink("gone.ini", (Start() + "/config.ini").c_str()), 0);
  EXPECT_EQ(ChooseConfigPlace(Start(), std::nullopt).dir, Start());
}

TEST_F(ConfigPlaceTest, WithoutAnAbsoluteXdgConfigHomeItIsDotConfigInTheHome) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/config")}) {
    // Overrides the fixture's value for one pass of the loop; nullopt stands for an unset
    // variable. HOME still comes from the fixture, which is where HomeConfig() points.
    ScopedEnv xdg("XDG_CONFIG_HOME", value);
    EXPECT_EQ(ChooseConfigPlace(Start(), std::nullopt).dir, HomeConfig())
        << value.value_or("(unset)");
  }
}

// The XDG folder is made, each new folder with mode 0700, when config.ini is first written;
// the passed-over file stays byte-equal.
TEST_F(ConfigPlaceTest, WritingMakesThePrivateFolderAndLeavesThePassedOverFileAlone) {
  WriteFile(Start() + "/config.ini", kForeign);
  const ConfigPlace place = ChooseConfigPlace(Start(), std::nullopt);
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.maxSearches = 3;
  // The umask belongs to the whole process, so it is fixed for the call and put back before the
  // ASSERT, which leaves the test on failure. With 022, a folder asked for with 0777 would come
  // out as 0755, not 0700.
  const mode_t previous = umask(022);
  const std::optional<std::string> error = WriteConfigAt(place, values);
  umask(previous);
  ASSERT_EQ(error, std::nullopt);
  EXPECT_EQ(ReadFile(Xdg() + "/config.ini"), FormatConfigText(values));
  EXPECT_EQ(ReadFile(Start() + "/config.ini"), kForeign);
  // Neither folder existed before the write, so both the parent and the inner one must be private.
  for (const std::string& folder : {dir.File("xdg"), Xdg()}) {
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(ConfigPlaceTest, AFolderThatCannotBeMadeIsTheReason) {
  // With a plain file at xdg, xdg/velmora cannot be created beneath it. The expected text is the
  // system's message for ENOTDIR, and a nullopt, meaning success, would not equal it.
  WriteFile(dir.File("xdg"), "a file where the folder would be");
  const ConfigPlace place = ChooseConfigPlace(Start(), std::nullopt);
  EXPECT_EQ(WriteConfigAt(place, SettingsValues{}), "Not a directory");
}

}  // namespace
}  // namespace velmora
