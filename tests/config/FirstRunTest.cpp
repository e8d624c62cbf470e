// Start-up: config.ini read from the start directory or the XDG folder, or the first-run
// welcome and Options, whose Apply writes the XDG folder's.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/MainWindow.h"
#include "config/ConfigFile.h"
#include "engines/Engines.h"
#include "support/GuiTestSupport.h"
#include "support/PermissionBits.h"
#include "support/RecordingProgram.h"

namespace velmora::testing {
namespace {

class FirstRunTest : public GuiTest {
 protected:
  void Start() {
    window.reset();
    window = std::make_unique<MainWindow>();
    window->Initialise();
  }

  // Answers the next Options dialog: the given maximum searches, then "Apply".
  static void ApplyOptionsWithMaxSearches(const QString& maxSearches) {
    // The handler captures maxSearches by value because it runs when the dialog opens, long after
    // this function has returned.
    WhenModal(
        [maxSearches](QWidget* options) {
          Find<QLineEdit>(options, "maxSearchesEdit")->setText(maxSearches);
          ClickButton(options, "applyButton");
        },
        "velmora::OptionsDialog");
  }
};

TEST_F(FirstRunTest, WelcomeLeadsToOptionsWhoseApplyWritesTheDefaults) {
  QString caption, text, next;
  WhenModal(
      [&](QWidget* setup) {
        caption = setup->windowTitle();
        text = Find<QLabel>(setup, "setupText")->text();
        next = Find<QPushButton>(setup, "nextButton")->text();
        WhenModal([](QWidget* options) { ClickButton(options, "applyButton"); },
                  "velmora::OptionsDialog");
        ClickButton(setup, "nextButton");
      },
      "velmora::WelcomeDialog");
  Start();
  EXPECT_EQ(caption, "Velmora Setup");
  EXPECT_EQ(text, "Please press 'Next' to configure Velmora");
  EXPECT_EQ(next, "Next...");
  EXPECT_EQ(window->StartDir(), dir.path());
  EXPECT_EQ(ReadFile(XdgConfigPath()), FormatConfigText(FirstRunSettings()));
  EXPECT_FALSE(FileExists(ConfigPath())) << "a new user gets no config.ini where Velmora started";
  EXPECT_EQ(window->CurrentSettings(), FirstRunSettings());
}

// Without Winamp in the Wine drive, a first run plays with the first Linux player on PATH:
// the Options dialog shows it, and its Apply writes the fourteen entries.
TEST_F(FirstRunTest, AFirstRunOffersTheLinuxPlayerFoundAndApplyWritesFourteenEntries) {
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("calls"));
  RecordingProgram strawberry(dir.File("bin/strawberry"), dir.File("calls"));
  RecordingProgram deadbeef(dir.File("bin/deadbeef"), dir.File("calls"));
  ScopedEnv path("PATH", dir.File("bin"));
  ScopedEnv wine("WINEPREFIX", dir.File("wine"));
  QString chosen, playShown;
  QStringList offered;
  WhenModal(
      [&](QWidget* setup) {
        WhenModal(
            [&](QWidget* options) {
              auto* combo = Find<QComboBox>(options, "playerCombo");
              for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
              chosen = combo->currentText();
              playShown = Find<QLineEdit>(options, "playCommandEdit")->text();
              ClickButton(options, "applyButton");
            },
            "velmora::OptionsDialog");
        ClickButton(setup, "nextButton");
      },
      "velmora::WelcomeDialog");
  Start();
  EXPECT_EQ(offered, (QStringList{"Strawberry", "DeaDBeeF", "Winamp (through Wine)",
                                  "Desktop default", "Custom"}));
  EXPECT_EQ(chosen, "Strawberry");
  EXPECT_EQ(playShown, "strawberry --load --play %U");
  const std::string defaults = FormatConfigText(SettingsValues::FirstRunDefaults());
  EXPECT_EQ(ReadFile(XdgConfigPath()),
            defaults.substr(0, defaults.find("(CString)play command")) +
                "(CString)play command=\"strawberry --load --play %U\"\r\n"
                "(CString)enqueue command=\"strawberry --append %U\"\r\n"
                "(int)maximum downloads=\"4\"\r\n"
                "(bool)show each file once=\"0\"\r\n"
                "(CString)file name template=\"{artist} - {title}\"\r\n"
                "(bool)write tags=\"1\"\r\n"
                "(bool)openverse=\"0\"\r\n(bool)archive=\"0\"\r\n")
      << "the other entries keep their first-run values";
}

TEST_F(FirstRunTest, ClosingEitherDialogWritesNothingAndKeepsTheDefaults) {
  WhenModal([](QWidget* setup) { setup->close(); }, "velmora::WelcomeDialog");
  Start();
  EXPECT_FALSE(FileExists(ConfigPath()));
  EXPECT_FALSE(FileExists(XdgConfigPath()));
  EXPECT_EQ(window->CurrentSettings(), FirstRunSettings());

  window.reset();
  WhenModal(
      [](QWidget* setup) {
        WhenModal([](QWidget* options) { ClickButton(options, "cancelButton"); },
                  "velmora::OptionsDialog");
        ClickButton(setup, "nextButton");
      },
      "velmora::WelcomeDialog");
  Start();
  EXPECT_FALSE(FileExists(ConfigPath()));
  EXPECT_FALSE(FileExists(XdgConfigPath()));
}

TEST_F(FirstRunTest, ConfigIsReadFromTheStartDirectoryEvenAfterItChanges) {
  SettingsValues stored = SettingsValues::FirstRunDefaults();
  stored.maxSearches = 2;
  // The value contains an equals sign and quotes, the characters that delimit values in
  // config.ini, so it must survive both reading and writing.
  stored.winampDir = "/opt/player=\"x\"";
  WriteConfig(stored);
  Start();
  EXPECT_EQ(window->CurrentSettings(), stored);

  TempDir elsewhere;
  // The working directory changes only after start-up. A save that used a relative path would now
  // land in elsewhere; Apply without any edit must instead write the same text back to the
  // original file.
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  WhenModal([](QWidget* options) { ClickButton(options, "applyButton"); },
            "velmora::OptionsDialog");
  window->OnOptions();
  EXPECT_FALSE(FileExists(elsewhere.File("config.ini")));
  EXPECT_EQ(ReadFile(ConfigPath()), FormatConfigText(stored));
}

TEST_F(FirstRunTest, OddConfigFilesStartWithoutTheWelcome) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131) & 0xff));
  std::string unknownKeys;
  // Some 800 kB, below the bound of 1 MiB.
  for (int i = 0; i < 40000; ++i) unknownKeys += "(int)key " + std::to_string(i) + "=\"1\"\r\n";
  const std::string noLineEnds = "(int)maximum searches=\"4\"(bool)save mp3 files only=\"0\"";
  // Binary bytes without a single entry are another program's file (see below).
  const std::string files[] = {"", binary + unknownKeys, unknownKeys, noLineEnds};
  for (const std::string& bytes : files) {
    WriteFile(ConfigPath(), bytes);
    Start();  // a welcome dialog would block here and fail the test's time limit
    EXPECT_TRUE(prompts.messages.empty());
    window.reset();
  }
  // An empty file gives the values a file without keys gives: every engine off, no workers;
  // they replace the settings the window held.
  OpenMainWindow(SettingsValues::FirstRunDefaults());
  ASSERT_EQ(window->CurrentSettings(), SettingsValues::FirstRunDefaults());
  WriteFile(ConfigPath(), "");
  window->LoadConfig();
  EXPECT_EQ(window->CurrentSettings(), SettingsValues{});
}

// A config.ini without its owner's write bit stays as it is for every user: as the process
// runs (root, whom the system would let write it, too) and with the permission bits binding.
// Another program's config.ini where Velmora starts is left as it is: the window says so once,
// before the first run's welcome, and Apply writes the XDG folder's config.ini, which the next
// start reads, saying so again.
TEST_F(FirstRunTest, AnotherProgramsConfigIsLeftAloneAndTheSettingsGoToTheXdgFolder) {
  const std::string foreign = "[General]\r\ngeometry=@ByteArray(\\x1\\x2)\n\n; end";
  WriteFile(ConfigPath(), foreign);
  int messagesBeforeWelcome = -1;
  WhenModal(
      [&](QWidget* setup) {
        messagesBeforeWelcome = static_cast<int>(prompts.messages.size());
        ApplyOptionsWithMaxSearches("5");
        ClickButton(setup, "nextButton");
      },
      "velmora::WelcomeDialog");
  Start();
  EXPECT_EQ(messagesBeforeWelcome, 1);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text.toStdString(),
            "\"" + ConfigPath() + "\" is not Velmora's settings file, so it is left as it is.\n" +
                "Velmora keeps its settings in \"" + XdgConfigPath() + "\".");
  EXPECT_EQ(ReadFile(ConfigPath()), foreign);
  SettingsValues expected = FirstRunSettings();
  expected.maxSearches = 5;
  EXPECT_EQ(ReadFile(XdgConfigPath()), FormatConfigText(expected));
  EXPECT_EQ(window->SettingsPlace().configPath, XdgConfigPath());

  window.reset();
  prompts.messages.clear();
  Start();
  EXPECT_EQ(window->CurrentSettings(), expected) << "no welcome: the XDG folder's settings";
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(ReadFile(ConfigPath()), foreign);
}

// A config.ini in the start directory is still the one used, before the XDG folder's; --config
// names a folder of its own for config.ini and engines.json.
TEST_F(FirstRunTest, TheStartDirectorysConfigComesFirstAndConfigChoosesAFolder) {
  SettingsValues xdg = SettingsValues::FirstRunDefaults();
  xdg.maxSearches = 7;
  std::filesystem::create_directories(homeDir.File("config/velmora"));
  WriteFile(XdgConfigPath(), FormatConfigText(xdg));
  SettingsValues here = SettingsValues::FirstRunDefaults();
  here.maxSearches = 2;
  WriteConfig(here);
  Start();
  EXPECT_EQ(window->CurrentSettings(), here);
  window.reset();
  const std::string hereText = ReadFile(ConfigPath());
  const std::string xdgText = ReadFile(XdgConfigPath());

  std::filesystem::create_directories(dir.File("chosen"));
  WriteFile(dir.File("chosen/engines.json"), R"({"engines": [{"key": "chosen", "label": "Chosen",
      "url": "http://chosen.example/?q={query}", "reader": "links"}]})");
  window.reset();
  window = std::make_unique<MainWindow>();
  WhenModal([](QWidget* setup) { setup->close(); }, "velmora::WelcomeDialog");
  window->Initialise(MainWindow::FirstRun::AskUser, std::string("chosen"));
  EXPECT_EQ(window->SettingsPlace().configPath, dir.File("chosen/config.ini"));
  EXPECT_EQ(EngineTable().back().configName, "chosen") << "engines.json beside it";
  ApplyOptionsWithMaxSearches("4");
  window->OnOptions();
  EXPECT_NE(ReadFile(dir.File("chosen/config.ini")).find("(int)maximum searches=\"4\""),
            std::string::npos);
  EXPECT_EQ(ReadFile(ConfigPath()), hereText);
  EXPECT_EQ(ReadFile(XdgConfigPath()), xdgText);
}

TEST_F(FirstRunTest, AReadOnlyConfigIsNotOverwritten) {
  const std::string stored = FormatConfigText(SettingsValues::FirstRunDefaults());
  for (const bool bitsBind : {false, true}) {
    SCOPED_TRACE(bitsBind ? "permission bits bind" : "as the process runs");
    prompts.messages.clear();
    WriteFile(ConfigPath(), stored);
    ASSERT_EQ(chmod(ConfigPath().c_str(), 0444), 0);
    Start();
    ApplyOptionsWithMaxSearches("3");
    {
      std::optional<PermissionBitsApply> bits;
      if (bitsBind && !bits.emplace().Active()) continue;
      window->OnOptions();
    }
    EXPECT_EQ(ReadFile(ConfigPath()), stored);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains("Permission denied"))
        << prompts.messages[0].text.toStdString();
    EXPECT_EQ(window->CurrentSettings().maxSearches, 3)
        << "the new settings are in use all the same";
    ASSERT_EQ(chmod(ConfigPath().c_str(), 0644), 0);
  }
}

TEST_F(FirstRunTest, AConfigThatIsASymbolicLinkStaysALink) {
  std::filesystem::create_directory(dir.File("dotfiles"));
  WriteFile(dir.File("dotfiles/config.ini"), FormatConfigText(SettingsValues::FirstRunDefaults()));
  // A relative link target is resolved from the directory of the link, so this leads to dotfiles
  // beside config.ini whatever the working directory is.
  ASSERT_EQ(symlink("dotfiles/config.ini", ConfigPath().c_str()), 0);
  Start();
  ApplyOptionsWithMaxSearches("3");
  window->OnOptions();
  EXPECT_TRUE(std::filesystem::is_symlink(ConfigPath()));
  SettingsValues expected = SettingsValues::FirstRunDefaults();
  expected.maxSearches = 3;
  // The new value has to arrive in the file the link points to; a save that renamed a new file
  // over config.ini would leave this one with its old text.
  EXPECT_EQ(ReadFile(dir.File("dotfiles/config.ini")), FormatConfigText(expected));
  EXPECT_TRUE(prompts.messages.empty());
}

// A config.ini larger than any this program writes is not read: a first run, as for a file
// that cannot be opened, and the file stays until the Options dialog replaces it.
TEST_F(FirstRunTest, AConfigLargerThan1MiBTakesTheFirstRunPath) {
  // The file begins with valid text for SettingsValues{}, so comparing with FirstRunSettings()
  // later tells a refused file from one that was read.
  WriteFile(ConfigPath(), FormatConfigText(SettingsValues{}));
  // Extends the file with zero bytes to 1048577 bytes, one more than 1 MiB.
  ASSERT_EQ(truncate(ConfigPath().c_str(), 1024 * 1024 + 1), 0);
  bool welcomed = false;
  WhenModal(
      [&](QWidget* setup) {
        welcomed = true;
        // Closing here, without going on to Options, means nothing is saved, which is why the size
        // checked at the end must be unchanged.
        setup->close();
      },
      "velmora::WelcomeDialog");
  Start();
  EXPECT_TRUE(welcomed);
  EXPECT_EQ(window->CurrentSettings(), FirstRunSettings());
  EXPECT_TRUE(prompts.messages.empty()) << "the window says nothing of it, as for a directory";
  EXPECT_EQ(std::filesystem::file_size(ConfigPath()), 1024u * 1024u + 1u);
}

// A config.ini that cannot be opened as a file is a first run like a missing one; its save
// then fails and says why.
TEST_F(FirstRunTest, AConfigThatIsADirectoryTakesTheFirstRunPath) {
  // Opening a directory as a file fails for root as well, so this needs no permission bits.
  std::filesystem::create_directory(ConfigPath());
  bool welcomed = false;
  WhenModal(
      [&](QWidget* setup) {
        welcomed = true;
        // Goes on to Apply so that a save is attempted; the message checked below comes from that
        // save, not from reading.
        WhenModal([](QWidget* options) { ClickButton(options, "applyButton"); },
                  "velmora::OptionsDialog");
        ClickButton(setup, "nextButton");
      },
      "velmora::WelcomeDialog");
  Start();
  EXPECT_TRUE(welcomed);
  // The settings applied are in use although they could not be saved.
  EXPECT_EQ(window->CurrentSettings(), FirstRunSettings());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith("Could not save the settings"))
      << prompts.messages[0].text.toStdString();
  EXPECT_TRUE(prompts.messages[0].text.contains("Is a directory"));
  EXPECT_TRUE(std::filesystem::is_directory(ConfigPath()));
}

}  // namespace
}  // namespace velmora::testing
