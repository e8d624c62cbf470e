// The Options dialog: showing and applying the settings, the number check, the folder
// pickers, and writing config.ini.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "app/MainWindow.h"
#include "config/ConfigFile.h"
#include "config/OptionsDialog.h"
#include "engines/Engines.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingProgram.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

// Runs each test against a main window opened on known settings. A test hands its clicks and
// typing to WithOptions, which runs them inside the modal Options dialog and then presses a
// button. What came of it is checked afterwards from outside: the window's current settings, the
// text of config.ini, the rows of the results tree, and the messages and folder prompts that
// prompts recorded. Folder picks are queued in prompts.folderAnswers before the dialog opens and
// are used up in that order.
class OptionsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    initial = SettingsValues::FirstRunDefaults();
    initial.downloadDir = "/home/user/Music";
    OpenMainWindow(initial);
  }

  // Opens Options, lets work act on it, then presses the named button if the dialog is
  // still open.
  void WithOptions(const std::function<void(QWidget*)>& work, const char* button = "applyButton") {
    // The handler has to be registered before OnOptions opens the dialog. Tests read locals that
    // work filled in by reference as soon as WithOptions returns, so the dialog's whole life must
    // fit inside this call.
    WhenModal(
        [&](QWidget* dialog) {
          work(dialog);
          // Work may already have closed the dialog by pressing a button itself, hence the
          // visibility check. With a null button nothing is pressed here, so work must then close
          // the dialog.
          if (dialog->isVisible() && button) ClickButton(dialog, button);
        },
        "velmora::OptionsDialog");
    window->OnOptions();
  }

  static void SetField(QWidget* dialog, const char* name, const QString& text) {
    Find<QLineEdit>(dialog, name)->setText(text);
  }

  // The widget Tab moves to from widget.
  static QWidget* NextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    // The focus chain is a ring, so the walk ends at the latest when it is back at widget, which
    // is then returned itself. The test is on the TabFocus bit: widgets that take focus by click
    // alone, and hidden ones, are stepped over.
    while (next != widget && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible())) {
      next = next->nextInFocusChain();
    }
    return next;
  }

  // An engine's box is named by its config.ini entry.
  static QCheckBox* EngineCheck(QWidget* dialog, int engine) {
    // The temporary string lives until the end of the full expression, so its character pointer is
    // still good while Find runs.
    return Find<QCheckBox>(dialog, std::string(EngineKey(engine)).c_str());
  }

  // Both what the window opens with and the baseline for comparisons: tests copy it, change the
  // fields they expect to differ and compare the whole struct, which also catches a setting that
  // changed by accident.
  SettingsValues initial;
};

TEST_F(OptionsTest, ShowsEverySettingWithTheEngineDomainsAsLabels) {
  WithOptions(
      [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Options");
        struct Check {
          QCheckBox* box;
          const char* text;
          bool checked;
        };
        // The first-run values are written out as literals instead of being read from initial, so
        // a changed default fails here even though dialog and settings still agree with each
        // other.
        const Check checks[] = {
            {EngineCheck(dialog, MetaSearch), "metasearch.example", false},
            {EngineCheck(dialog, TrackIndex), "trackindex.example", false},
            {EngineCheck(dialog, TrackIndexArtist), "trackindex.example (filtered results)", true},
            {EngineCheck(dialog, BlogPlaylists), "blogplaylists.example", false},
            {Find<QCheckBox>(dialog, "saveMp3OnlyCheck"), "Save .mp3 files only", true},
        };
        for (const Check& c : checks) {
          EXPECT_EQ(c.box->text().toStdString(), c.text);
          EXPECT_EQ(c.box->isChecked(), c.checked) << c.text;
        }
        EXPECT_EQ(Find<QLineEdit>(dialog, "minLengthEdit")->text(), "90");
        EXPECT_EQ(Find<QLineEdit>(dialog, "maxLengthEdit")->text(), "900");
        EXPECT_EQ(Find<QLineEdit>(dialog, "maxSearchesEdit")->text(), "6");
        EXPECT_EQ(Find<QLineEdit>(dialog, "maxDownloadsEdit")->text(), "4");
        EXPECT_EQ(Find<QLabel>(dialog, "winampDirText")->text(), "C:\\Program Files\\Winamp");
        EXPECT_EQ(Find<QLabel>(dialog, "downloadDirText")->text(), "/home/user/Music");
      },
      "cancelButton");
  EXPECT_EQ(ReadFile(ConfigPath()), FormatConfigText(initial)) << "cancel writes nothing";
}

// The engine group holds one box per engine of the table, one under the other in table
// order, all of them shown whole, and Tab reaches them in the same order between the player's
// commands and the filters.
TEST_F(OptionsTest, ShowsOneEngineBoxPerTableRowInTableOrder) {
  WithOptions(
      [](QWidget* dialog) {
        // Positions and visibility mean something only once the window is laid out and on screen.
        // A failed ASSERT leaves just this lambda, and WithOptions still presses Cancel
        // afterwards.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* group = Find<QWidget>(dialog, "enginesGroup");
        auto* scroll = Find<QScrollArea>(dialog, "enginesScroll");
        // The loop below finds boxes by name and would not notice an extra one; the count does.
        EXPECT_EQ(group->findChildren<QCheckBox*>().size(), EngineTable().size());
        // Starting from the last player field makes the first round check the step into the group
        // (enqueue command to box 0). After the loop, previous is the last box, and the step out
        // to the minimum length is checked.
        QWidget* previous = Find<QLineEdit>(dialog, "enqueueCommandEdit");
        // With -1, a first box at the very top (0) still passes the "lies below the previous one"
        // check.
        int previousBottom = -1;
        for (int engine = 0; engine < EngineCount(); ++engine) {
          QCheckBox* box = EngineCheck(dialog, engine);
          EXPECT_TRUE(scroll->widget()->isAncestorOf(box));
          EXPECT_EQ(box->text().toStdString(), EngineLabel(engine));
          // These are coordinates of the scrolled content. They can be compared with the
          // viewport's own rectangle as long as the area is scrolled to the top, where both share
          // one origin.
          const QRect place(box->mapTo(scroll->widget(), QPoint(0, 0)), box->size());
          EXPECT_TRUE(scroll->viewport()->rect().contains(place)) << engine;
          // QRect::bottom() is the last row inside the box: one 20 pixels high at top 0 ends at
          // 19, so the next must start at 20 or lower. Side by side or overlapping boxes fail.
          EXPECT_GT(place.top(), previousBottom) << engine;
          previousBottom = place.bottom();
          EXPECT_EQ(NextTabStop(previous), box) << engine;
          previous = box;
        }
        EXPECT_EQ(NextTabStop(previous), Find<QLineEdit>(dialog, "minLengthEdit"));
        // The comparison is >= because bottom() counts the last row: in a viewport 100 high the
        // rows are 0 to 99, so a box ending at 99 fits and one ending at 100 needs the bar.
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(),
                  previousBottom >= scroll->viewport()->height())
            << "the group scrolls exactly when its boxes do not fit";
      },
      "cancelButton");
}

// However many engines the table has, up to a dozen show whole (the dialog grows to hold
// them, the filters and buttons move down with it); more scroll inside the group.
TEST_F(OptionsTest, TheDialogGrowsToShowUpToADozenEngineBoxesWhole) {
  // A copy taken before the table is replaced, used both to build the test tables and to put the
  // built-in one back at the end. It must hold at least four engines.
  const std::vector<Engine> builtIn = BuiltInEngines();
  for (const int count : {4, 8, 12, 20}) {
    SCOPED_TRACE(count);
    std::vector<Engine> table(builtIn.begin(), builtIn.begin() + 4);
    for (int added = 4; added < count; ++added) {
      Engine extra = builtIn.back();
      // Each added engine needs its own configName, since EngineCheck finds a box by that name.
      // The other fields repeat the last built-in engine's.
      extra.configName = "engine" + std::to_string(added);
      extra.optionsLabel = "Engine " + std::to_string(added);
      table.push_back(extra);
    }
    SetEngineTable(table);
    // Built directly rather than through the main window, and after SetEngineTable, so that its
    // boxes come from the new table. show() returns at once, so the checks need no modal handler,
    // and the dialog is gone before the next round swaps the table.
    OptionsDialog dialog(initial);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* scroll = Find<QScrollArea>(&dialog, "enginesScroll");
    // For 4, 8 and 12 engines each box must be visible whole; for 20 just the first 12, the rest
    // being reached by scrolling.
    const int whole = std::min(count, 12);
    for (int engine = 0; engine < whole; ++engine) {
      QCheckBox* box = EngineCheck(&dialog, engine);
      const QRect place(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size());
      EXPECT_TRUE(scroll->viewport()->rect().contains(place)) << engine;
    }
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), count > 12);
    // geometry() is relative to a widget's parent. Comparing the groups with each other, with the
    // buttons and with dialog.rect() therefore relies on them all being placed in the dialog's own
    // coordinates; nesting one in another container would call for mapTo here.
    const QRect groups = Find<QWidget>(&dialog, "enginesGroup")
                             ->geometry()
                             .united(Find<QWidget>(&dialog, "filtersGroup")->geometry());
    EXPECT_EQ(Find<QWidget>(&dialog, "filtersGroup")->height(),
              Find<QWidget>(&dialog, "enginesGroup")->height());
    for (const char* below : {"eachFileOnceCheck", "applyButton", "cancelButton"}) {
      const QRect place = Find<QWidget>(&dialog, below)->geometry();
      EXPECT_GT(place.top(), groups.bottom()) << below;
      EXPECT_TRUE(dialog.rect().contains(place)) << below;
    }
  }
  // The engine table is shared by the whole process, so later tests would otherwise run with
  // twenty engines.
  SetEngineTable(builtIn);
}

TEST_F(OptionsTest, ApplyStoresWritesAndRebuildsTheTerms) {
  OpenListText("a\r\nb\r\n");
  // Gives term 0, "a", one hit, so that its disappearance after Apply can be seen.
  AddHits(window->Results(), 0, {SearchResult{100, "t", "u"}});
  SearchToTheEnd();

  WithOptions([&](QWidget* dialog) {
    EngineCheck(dialog, MetaSearch)->setChecked(true);
    Find<QCheckBox>(dialog, "saveMp3OnlyCheck")->setChecked(false);
    SetField(dialog, "minLengthEdit", "30");
    // Negative and zero values go through: the number check asks for an integer, not for a
    // sensible one. The spaces in " 0 " show that blanks around the number are accepted.
    SetField(dialog, "maxLengthEdit", "-1");
    SetField(dialog, "maxSearchesEdit", " 0 ");
    SetField(dialog, "maxDownloadsEdit", "2");
  });

  SettingsValues expected = initial;
  expected.engineEnabled.Set(MetaSearch, true);
  expected.saveMp3Only = false;
  expected.minSongLength = 30;
  expected.maxSongLength = -1;
  expected.maxSearches = 0;
  expected.maxDownloads = 2;
  EXPECT_EQ(window->CurrentSettings(), expected) << "no range check is made";
  EXPECT_EQ(ReadFile(ConfigPath()), FormatConfigText(expected));
  EXPECT_EQ(StoreRows(window->Results()), (std::vector<std::string>{"a", "b"}))
      << "the terms again, without their hits";
  // With the hits gone there is nothing to export, while the bare terms can be searched again.
  EXPECT_FALSE(Find<QPushButton>(window.get(), "exportButton")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(window.get(), "searchButton")->isEnabled());
}

// What is done with the hits (the player, the folders, how many searches or downloads run at
// once, each file once) changes no hit, so the hits stay; what a search finds (an engine, the
// length limits, "Save .mp3 files only") brings the bare terms back.
TEST_F(OptionsTest, ApplyKeepsTheHitsUnlessWhatASearchFindsChanged) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> change;
    bool keepsHits;
  };
  // Taken in turn by the two Browse cases below, so the "winamp folder" case has to stay ahead of
  // "download folder".
  prompts.folderAnswers = {QString("/srv/winamp"), QString("/tmp/downloads")};
  // Settings are not reset between cases: each starts from what the earlier ones applied. Switches
  // are therefore toggled, which changes them from whatever state they are in, and the typed
  // values must differ from those in force. QLineEdit::setText also works on a read-only field, so
  // the command cases need not choose Custom first.
  const Case cases[] = {
      {"nothing", [](QWidget*) {}, true},
      {"winamp folder", [](QWidget* d) { ClickButton(d, "winampBrowseButton"); }, true},
      {"play command", [](QWidget* d) { SetField(d, "playCommandEdit", "qmmp %U"); }, true},
      {"enqueue command", [](QWidget* d) { SetField(d, "enqueueCommandEdit", "qmmp -e %U"); },
       true},
      {"player",
       [](QWidget* d) {
         auto* players = Find<QComboBox>(d, "playerCombo");
         players->setCurrentIndex(players->findText("Desktop", Qt::MatchContains));
       },
       true},
      {"download folder", [](QWidget* d) { ClickButton(d, "downloadBrowseButton"); }, true},
      {"downloads at once", [](QWidget* d) { SetField(d, "maxDownloadsEdit", "9"); }, true},
      {"searches at once", [](QWidget* d) { SetField(d, "maxSearchesEdit", "2"); }, true},
      {"each file once", [](QWidget* d) { Find<QCheckBox>(d, "eachFileOnceCheck")->toggle(); },
       true},
      {"an engine", [](QWidget* d) { EngineCheck(d, MetaSearch)->toggle(); }, false},
      {"minimum length", [](QWidget* d) { SetField(d, "minLengthEdit", "1"); }, false},
      {"maximum length", [](QWidget* d) { SetField(d, "maxLengthEdit", "1000"); }, false},
      {"mp3 only", [](QWidget* d) { Find<QCheckBox>(d, "saveMp3OnlyCheck")->toggle(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list with a fresh hit for each case, because a case that drops the hits would leave
    // none for the next one to keep.
    OpenListText("a\r\nb\r\n");
    AddHits(window->Results(), 0, {SearchResult{100, "t", "http://h.example/t.mp3"}});
    SearchToTheEnd();
    const SettingsValues before = window->CurrentSettings();
    WithOptions(c.change);
    // Wrapping one side in std::string compares the text; two const char* would compare addresses.
    if (c.name != std::string("nothing")) {
      EXPECT_NE(window->CurrentSettings(), before) << "the case changes a setting";
    }
    EXPECT_EQ(ReadFile(ConfigPath()), FormatConfigText(window->CurrentSettings()));
    if (c.keepsHits) {
      // A hit's row is indented under its term, so "  t" between "a" and "b" means the hit still
      // belongs to "a".
      EXPECT_EQ(StoreRows(window->Results()), (std::vector<std::string>{"a", "  t", "b"}));
      EXPECT_TRUE(Find<QPushButton>(window.get(), "exportButton")->isEnabled());
    } else {
      EXPECT_EQ(StoreRows(window->Results()), (std::vector<std::string>{"a", "b"}));
      EXPECT_FALSE(Find<QPushButton>(window.get(), "exportButton")->isEnabled());
      EXPECT_TRUE(Find<QPushButton>(window.get(), "searchButton")->isEnabled());
    }
  }
}

// Apply writes the file again, and every line Velmora does not know stays where it was.
TEST_F(OptionsTest, ApplyWithoutChangesKeepsTheLinesItDoesNotKnow) {
  // Unknown text stands before, directly after and at the end of the known settings, with both
  // "\r\n" and bare "\n" endings. The comparison is byte for byte, so tidying up line endings or
  // blank lines would fail too.
  const std::string text =
      "junk line\r\n" + FormatConfigText(initial) + "(int)unknown=\"1\"\r\n\n# end\n";
  // The window was opened in SetUp, before these lines existed. Apply can keep them only by
  // reading the file again when it writes, not from anything remembered at the start.
  WriteFile(ConfigPath(), text);
  WithOptions([](QWidget*) {});
  EXPECT_EQ(ReadFile(ConfigPath()), text);
  EXPECT_FALSE(Find<QPushButton>(window.get(), "searchButton")->isEnabled())
      << "an empty list leaves Search as it was";
}

TEST_F(OptionsTest, ANumberFieldWithoutAnIntegerKeepsTheDialogOpen) {
  struct Case {
    const char* field;
    const char* text;
  };
  // Among these, "99999999999" is all digits but exceeds a 32-bit int (2147483647), "12x" and "4
  // downloads" begin with a valid number, and "- 5" has a blank after its sign. None may be taken
  // in part.
  const Case cases[] = {
      {"maxLengthEdit", ""},      {"minLengthEdit", "abc"},
      {"maxSearchesEdit", "12x"}, {"maxLengthEdit", "99999999999"},
      {"minLengthEdit", "- 5"},   {"maxDownloadsEdit", "4 downloads"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the count of one below means one message per refused Apply.
    prompts.messages.clear();
    bool openAfterApply = false;
    QString focused;
    WithOptions(
        [&](QWidget* dialog) {
          SetField(dialog, c.field, QString::fromLatin1(c.text));
          ClickButton(dialog, "applyButton");
          openAfterApply = dialog->isVisible();
          // Read while the dialog is still open, as focus is lost when it closes. No focused
          // widget gives an empty name, which then fails the comparison instead of crashing.
          focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        },
        "cancelButton");
    EXPECT_TRUE(openAfterApply) << c.field << " '" << c.text << "'";
    ASSERT_EQ(prompts.messages.size(), 1u) << c.field;
    EXPECT_EQ(prompts.messages[0].text, "Please enter an integer.");
    EXPECT_EQ(focused.toStdString(), c.field);
  }
  // Checked once after the whole loop: the settings and the file must have come through each
  // refused Apply and each Cancel unchanged.
  EXPECT_EQ(window->CurrentSettings(), initial);
  EXPECT_EQ(ReadFile(ConfigPath()), FormatConfigText(initial));
}

TEST_F(OptionsTest, FieldsAreCheckedMaximumFirstThenMinimumThenSearches) {
  QStringList focusAfterApply;
  WithOptions(
      [&](QWidget* dialog) {
        auto apply = [&] {
          ClickButton(dialog, "applyButton");
          focusAfterApply << dialog->focusWidget()->objectName();
        };
        // With three fields empty, each Apply stops at the first bad one and focuses it. Repairing
        // that field and pressing again reveals the next, so three presses give three messages and
        // the order of the checks.
        SetField(dialog, "minLengthEdit", "");
        SetField(dialog, "maxSearchesEdit", "");
        SetField(dialog, "maxLengthEdit", "");
        apply();
        SetField(dialog, "maxLengthEdit", "800");
        apply();
        SetField(dialog, "minLengthEdit", "100");
        apply();
      },
      "cancelButton");
  EXPECT_EQ(focusAfterApply, (QStringList{"maxLengthEdit", "minLengthEdit", "maxSearchesEdit"}));
  EXPECT_EQ(prompts.messages.size(), 3u);
}

TEST_F(OptionsTest, BrowseShowsAPickedFolderAtOnceButOnlyApplyStoresIt) {
  // nullopt is a cancelled picker. The first two answers go to the first dialog; the third waits
  // for the second dialog further down.
  prompts.folderAnswers = {std::nullopt, QString("/srv/winamp"), QString("/tmp/downloads")};
  WithOptions(
      [&](QWidget* dialog) {
        SetField(dialog, "minLengthEdit", "77");  // typed but not yet applied
        ClickButton(dialog, "downloadBrowseButton");
        EXPECT_EQ(Find<QLabel>(dialog, "downloadDirText")->text(), "/home/user/Music");
        ClickButton(dialog, "winampBrowseButton");
        EXPECT_EQ(Find<QLabel>(dialog, "winampDirText")->text(), "/srv/winamp");
        EXPECT_EQ(Find<QLineEdit>(dialog, "minLengthEdit")->text(), "77");
      },
      "cancelButton");
  EXPECT_EQ(window->CurrentSettings(), initial);
  ASSERT_EQ(prompts.folderPrompts.size(), 2u);
  EXPECT_EQ(prompts.folderPrompts[0], "Please select a folder and press 'OK'.");

  // A new dialog, this time applied. The unchanged Winamp folder afterwards shows that the pick
  // from the cancelled dialog was not carried over.
  WithOptions([&](QWidget* dialog) { ClickButton(dialog, "downloadBrowseButton"); });
  EXPECT_EQ(window->CurrentSettings().downloadDir, "/tmp/downloads");
  EXPECT_EQ(window->CurrentSettings().winampDir, initial.winampDir);
}

// "Browse..." first takes every control into the working copy, as Apply would, and then shows
// the whole copy again: a field is shown as its value, a field that holds no integer (and every
// control after it) as the copy had it.
TEST_F(OptionsTest, BrowseTakesTheFieldsFirstAndShowsTheWholeCopyAgain) {
  prompts.folderAnswers = {QString("/srv/winamp"), std::nullopt};
  QString maxShown, minShown, searchesShown, maxAfterSecond;
  // Both start as the opposite of what is expected, so the checks after the dialog fail if the
  // values were never read.
  bool trackIndexShown = true, saveMp3Shown = true;
  WithOptions(
      [&](QWidget* dialog) {
        SetField(dialog, "maxLengthEdit", " 0800 ");
        Find<QCheckBox>(dialog, "saveMp3OnlyCheck")->setChecked(false);
        // The empty minimum is where taking the controls stops. The maximum and the mp3 box come
        // before it and are kept (" 0800 " is shown as 800), while the engine box and the searches
        // set below come after it and fall back to the copy's values.
        SetField(dialog, "minLengthEdit", "");
        EngineCheck(dialog, TrackIndex)->setChecked(true);
        SetField(dialog, "maxSearchesEdit", "4");
        ClickButton(dialog, "winampBrowseButton");
        maxShown = Find<QLineEdit>(dialog, "maxLengthEdit")->text();
        saveMp3Shown = Find<QCheckBox>(dialog, "saveMp3OnlyCheck")->isChecked();
        minShown = Find<QLineEdit>(dialog, "minLengthEdit")->text();
        trackIndexShown = EngineCheck(dialog, TrackIndex)->isChecked();
        searchesShown = Find<QLineEdit>(dialog, "maxSearchesEdit")->text();
        EXPECT_EQ(Find<QLabel>(dialog, "winampDirText")->text(), "/srv/winamp");

        // By now the fields hold the copy's valid values again, so this pass takes them all. A
        // leading zero does not mean octal: "0700" becomes 700.
        SetField(dialog, "maxLengthEdit", "0700");
        ClickButton(dialog, "downloadBrowseButton");  // cancelled, still shows the copy
        maxAfterSecond = Find<QLineEdit>(dialog, "maxLengthEdit")->text();
      },
      "cancelButton");
  ASSERT_GE(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Please enter an integer.");
  EXPECT_EQ(prompts.folderPrompts.size(), 2u) << "the picker opens although a field failed";
  EXPECT_EQ(maxShown, "800");
  EXPECT_FALSE(saveMp3Shown);
  EXPECT_EQ(minShown, QString::number(initial.minSongLength));
  EXPECT_EQ(trackIndexShown, initial.engineEnabled[TrackIndex]);
  EXPECT_EQ(searchesShown, QString::number(initial.maxSearches));
  EXPECT_EQ(maxAfterSecond, "700");
  EXPECT_EQ(window->CurrentSettings(), initial) << "only Apply stores the copy";
}

// A picker opens where its setting points when that folder is there, else in the home folder;
// the player's setting is read as the player launcher reads it (a drive in the Wine prefix).
TEST_F(OptionsTest, EachFolderPickerOpensInItsFolderElseInTheHomeFolder) {
  // In a Wine prefix the drive C: is the entry dosdevices/c:, so "C:\\Program Files\\Winamp" leads
  // to this folder once WINEPREFIX points at dir's "wine".
  const std::string player = dir.File("wine/dosdevices/c:/Program Files/Winamp");
  std::filesystem::create_directories(player);
  std::filesystem::create_directory(dir.File("downloads"));
  const char* previousPrefix = std::getenv("WINEPREFIX");
  // Copied before setenv, which may invalidate the pointer getenv returned. From here on
  // previousPrefix is used only to tell whether the variable was set at all.
  const std::string keptPrefix = previousPrefix ? previousPrefix : "";
  setenv("WINEPREFIX", dir.File("wine").c_str(), 1);
  const std::string home = QDir::homePath().toStdString();
  struct Case {
    const char* button;
    std::string winampDir;
    std::string downloadDir;
    std::string opensIn;
  };
  // Covers a Windows path that exists in the prefix, one that does not, a plain Unix path used for
  // Winamp, a missing download folder, and an empty setting for either. Each case leaves the other
  // folder empty, so a picker that looked at the wrong setting would open at home.
  const Case cases[] = {
      {"winampBrowseButton", "C:\\Program Files\\Winamp", "", player},
      {"winampBrowseButton", "C:\\Program Files\\Other", "", home},
      {"winampBrowseButton", dir.File("downloads"), "", dir.File("downloads")},
      {"winampBrowseButton", "", "", home},
      {"downloadBrowseButton", "", dir.File("downloads"), dir.File("downloads")},
      {"downloadBrowseButton", "", "/home/user/Music/none such", home},
      {"downloadBrowseButton", "", "", home},
  };
  for (const Case& c : cases) {
    SettingsValues values = initial;
    values.winampDir = c.winampDir;
    values.downloadDir = c.downloadDir;
    OpenMainWindow(values);
    WithOptions([&](QWidget* dialog) { ClickButton(dialog, c.button); }, "cancelButton");
    ASSERT_FALSE(prompts.folderStartDirs.empty());
    EXPECT_EQ(prompts.folderStartDirs.back().toStdString(), c.opensIn)
        << c.button << " " << c.winampDir << c.downloadDir;
  }
  // An unset variable and an empty one are different states, so a prefix that was not set before
  // is removed rather than set to "".
  if (previousPrefix) {
    setenv("WINEPREFIX", keptPrefix.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
  // One picker per case; a second prompt in any round would make the count too high.
  EXPECT_EQ(prompts.folderStartDirs.size(), std::size(cases));
}

TEST_F(OptionsTest, AFolderWithALineBreakInItsNameIsRefused) {
  // config.ini holds one setting per line, so a folder name with "\n" in it would split its entry
  // in two. The pick is refused with a message, and Apply goes on with the old folder.
  prompts.folderAnswers = {QString("/tmp/two\nlines")};
  WithOptions([](QWidget* dialog) { ClickButton(dialog, "downloadBrowseButton"); });
  EXPECT_EQ(window->CurrentSettings().downloadDir, initial.downloadDir);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains("line break"));
  // Parsing the file again shows that the Apply after the refusal left a readable config.ini with
  // the old values.
  SettingsValues reread;
  ParseConfigText(ReadFile(ConfigPath()), reread);
  EXPECT_EQ(reread, initial);
}

TEST_F(OptionsTest, AFailedWriteIsReportedAndTheNewSettingsStayInUse) {
  // The file must go first, because create_directory cannot make a folder where a regular file
  // stands.
  std::filesystem::remove(ConfigPath());
  std::filesystem::create_directory(ConfigPath());  // config.ini cannot be replaced
  WithOptions([](QWidget* dialog) { SetField(dialog, "maxSearchesEdit", "3"); });
  // The new value is in use although it could not be saved; the message names the path so the user
  // can tell which file failed.
  EXPECT_EQ(window->CurrentSettings().maxSearches, 3);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(ConfigPath())))
      << prompts.messages[0].text.toStdString();
}

// Stand-ins for two players are all of PATH while Options opens.
class OptionsPlayerTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    std::filesystem::create_directories(dir.File("bin"));
    std::filesystem::create_directories(dir.File("calls"));
    RecordingProgram(dir.File("bin/qmmp"), dir.File("calls"));
    RecordingProgram(dir.File("bin/vlc"), dir.File("calls"));
    // Set last, once both programs exist. With this single folder as PATH, the players found do
    // not depend on what the machine has installed.
    path_.emplace("PATH", dir.File("bin"));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the PATH override ends before the base fixture is torn
    // down.
    path_.reset();
    OptionsTest::TearDown();
  }

  static void Choose(QWidget* dialog, const QString& player) {
    auto* combo = Find<QComboBox>(dialog, "playerCombo");
    // findText matches the whole text by default, so player has to be the full entry, such as
    // "Winamp (through Wine)". Selecting by index emits the combo's change signal just as a user's
    // choice would. A failed ASSERT here leaves Choose, not the calling test.
    const int index = combo->findText(player);
    ASSERT_GE(index, 0) << player.toStdString();
    combo->setCurrentIndex(index);
  }
  // What the player group shows: the choice, both commands, whether they can be typed in,
  // whether the Winamp directory can be changed, and the note.
  struct PlayerShown {
    QString choice, play, enqueue;
    bool editable, winampDir;
    QString note;
  };
  // Reads the group as it stands at this moment, so a test can take several snapshots of one
  // dialog. editable needs both command fields to be writable; one read-only field makes it false.
  static PlayerShown Shown(QWidget* dialog) {
    auto* play = Find<QLineEdit>(dialog, "playCommandEdit");
    return {Find<QComboBox>(dialog, "playerCombo")->currentText(),
            play->text(),
            Find<QLineEdit>(dialog, "enqueueCommandEdit")->text(),
            !play->isReadOnly() && !Find<QLineEdit>(dialog, "enqueueCommandEdit")->isReadOnly(),
            Find<QPushButton>(dialog, "winampBrowseButton")->isEnabled(),
            Find<QLabel>(dialog, "playerNote")->text()};
  }

  // An optional, because the override can begin only in SetUp, after the folder it names has been
  // filled, and must end in TearDown before the object itself goes.
  std::optional<ScopedEnv> path_;
};

TEST_F(OptionsPlayerTest, APresetFillsBothCommandsAndCustomLetsThemBeTyped) {
  QStringList offered;
  // Snapshots in order: 0 as opened, 1 after Qmmp, 2 after the desktop default, 3 after Custom.
  // They are checked once the dialog has closed.
  std::vector<PlayerShown> shown;
  WithOptions([&](QWidget* dialog) {
    auto* combo = Find<QComboBox>(dialog, "playerCombo");
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    shown.push_back(Shown(dialog));
    Choose(dialog, "Qmmp");
    shown.push_back(Shown(dialog));
    Choose(dialog, "Desktop default");
    shown.push_back(Shown(dialog));
    Choose(dialog, "Custom");
    shown.push_back(Shown(dialog));
    // The blanks at both ends are dropped when stored, while the quotes around the path with a
    // space are kept. This field alone is typed, so the enqueue command stays the "xdg-open %U"
    // that Custom took over from the preset before it.
    SetField(dialog, "playCommandEdit", "  \"/opt/my player/mpv\" --no-video %U ");
  });
  EXPECT_EQ(offered,
            (QStringList{"VLC", "Qmmp", "Winamp (through Wine)", "Desktop default", "Custom"}))
      << "the players on PATH, in the presets' order";
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].choice, "Winamp (through Wine)");
  EXPECT_EQ(shown[0].play, "");
  EXPECT_FALSE(shown[0].editable);
  EXPECT_TRUE(shown[0].winampDir);
  EXPECT_TRUE(shown[0].note.contains("winamp.exe"));
  EXPECT_EQ(shown[1].play, "qmmp %U");
  EXPECT_EQ(shown[1].enqueue, "qmmp -e %U");
  EXPECT_FALSE(shown[1].editable);
  EXPECT_FALSE(shown[1].winampDir) << "no Winamp plays with this preset";
  EXPECT_TRUE(shown[1].note.contains("%U"));
  EXPECT_EQ(shown[2].play, "xdg-open %U");
  EXPECT_EQ(shown[2].enqueue, "xdg-open %U");
  EXPECT_TRUE(shown[2].note.contains("cannot enqueue")) << shown[2].note.toStdString();
  EXPECT_EQ(shown[3].play, "xdg-open %U") << "Custom starts from the commands shown";
  EXPECT_TRUE(shown[3].editable);
  EXPECT_TRUE(shown[3].winampDir);

  SettingsValues expected = initial;
  expected.playCommand = "\"/opt/my player/mpv\" --no-video %U";
  expected.enqueueCommand = "xdg-open %U";
  EXPECT_EQ(window->CurrentSettings(), expected);
  const std::string written = ReadFile(ConfigPath());
  EXPECT_EQ(written, FormatConfigText(expected));
  // The end of the file is spelled out as text, since comparing with FormatConfigText alone would
  // also pass if the format itself changed. The quotes inside the play command are written without
  // escaping, next to the quotes that enclose the value.
  EXPECT_TRUE(
      written.ends_with("(CString)default download directory=\"/home/user/Music\"\r\n"
                        "(CString)play command=\"\"/opt/my player/mpv\" --no-video %U\"\r\n"
                        "(CString)enqueue command=\"xdg-open %U\"\r\n"
                        "(int)maximum downloads=\"" +
                        std::to_string(expected.maxDownloads) +
                        "\"\r\n"
                        "(bool)show each file once=\"0\"\r\n"
                        "(CString)file name template=\"{artist} - {title}\"\r\n"
                        "(bool)write tags=\"" +
                        (expected.writeTags ? "1" : "0") +
                        "\"\r\n"
                        "(bool)openverse=\"0\"\r\n(bool)archive=\"0\"\r\n"))
      << written;
}

TEST_F(OptionsPlayerTest, OpeningShowsThePresetOfTheCommandsOrCustom) {
  struct Case {
    const char* play;
    const char* enqueue;
    const char* choice;
  };
  // A preset is recognised only when both commands match: "qmmp %U" with an empty enqueue command
  // is Custom, although Qmmp is on PATH. Two empty commands stand for Winamp.
  const Case cases[] = {
      {"vlc --one-instance %U", "vlc --one-instance --playlist-enqueue %U", "VLC"},
      {"xdg-open %U", "xdg-open %U", "Desktop default"},
      {"", "", "Winamp (through Wine)"},
      {"audacious -E %U", "audacious -e %U", "Custom"},  // not installed: kept as typed
      {"qmmp %U", "", "Custom"},
  };
  for (const Case& c : cases) {
    SettingsValues values = initial;
    values.playCommand = c.play;
    values.enqueueCommand = c.enqueue;
    OpenMainWindow(values);
    PlayerShown shown;
    WithOptions([&](QWidget* dialog) { shown = Shown(dialog); }, "cancelButton");
    EXPECT_EQ(shown.choice, c.choice) << c.play;
    // Whatever the combo says, the stored commands are shown unchanged, so opening the dialog does
    // not replace a command whose player is not installed.
    EXPECT_EQ(shown.play, c.play);
    EXPECT_EQ(shown.enqueue, c.enqueue);
  }
}

}  // namespace
}  // namespace velmora::testing
