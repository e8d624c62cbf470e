// The main window: its controls, keyboard, size, window menu, close procedure and buttons.
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <map>

#include "app/MainWindow.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {
namespace {

// Drives the main window through clicks, key events, resizes and its slots, then checks the
// visible state and two recorders. Exit codes land in `endedWith` instead of ending the process,
// and `prompts` supplies queued answers to file dialogs and logs the requests. SetUp opens and
// exposes one window; a test that needs other settings calls OpenMainWindow again, which replaces
// `window`, so widgets have to be looked up afterwards. Search tests load a list with BrowseTo,
// start with OnSearch and play the engines' part by calling OnSearchStep themselves.
class MainWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    OpenMainWindow();
    window->show();
    // Focus, geometry and popups depend on a window that is really on screen. A fatal failure here
    // makes the test body be skipped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  QPushButton* Button(const char* name) { return Find<QPushButton>(window.get(), name); }
  // The name must belong to an existing button, as the result is dereferenced without a check.
  bool Enabled(const char* name) { return Button(name)->isEnabled(); }

  // Opens a list file holding text with "Browse...".
  void BrowseTo(const std::string& text) {
    const std::string path = dir.File("list.txt");
    WriteFile(path, text);
    // Queued before OnBrowse, which takes its answer during the call. Each call reuses the same
    // path, so a second list overwrites the first.
    prompts.openAnswers.push_back(QString::fromStdString(path));
    window->OnBrowse();
  }
};

// What the first frame does without comes once it has been painted: the window's icon and
// the filter box's clear button, whose icon on a desktop comes from the icon theme through
// the icon engine's plugin (an empty box shows no button, so the first frame looks the same).
using FirstFrameTest = GuiTest;

TEST_F(FirstFrameTest, TheClearButtonAndTheIconComeOnceTheFirstFrameIsPainted) {
  OpenMainWindow();
  auto* filter = Find<QLineEdit>(window.get(), "filterEdit");
  EXPECT_FALSE(filter->isClearButtonEnabled()) << "before the first frame";
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTRY_VERIFY(filter->isClearButtonEnabled());
  QTRY_VERIFY(!window->windowIcon().isNull());
}

TEST_F(MainWindowTest, StartsWithEveryControlInItsInitialState) {
  struct Expected {
    const char* name;
    const char* text;
    bool enabled;
  };
  const Expected buttons[] = {
      {"editListButton", "Edit list", true}, {"browseButton", "Browse...", true},
      {"searchButton", "Search", false},     {"exportButton", "Export search results...", false},
      {"optionsButton", "Options", true},    {"closeButton", "Close", true},
  };
  for (const Expected& expected : buttons) {
    QPushButton* button = Button(expected.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), expected.text);
    EXPECT_EQ(button->isEnabled(), expected.enabled) << expected.name;
    EXPECT_TRUE(button->isVisible()) << expected.name;
  }
  EXPECT_EQ(window->windowTitle(), "Velmora");
  EXPECT_EQ(Find<QLabel>(window.get(), "listPathLabel")->text(), "");
  EXPECT_EQ(Find<QLabel>(window.get(), "hintLabel")->text(),
            "To begin, click 'Edit List' to make a new list or 'Browse...' to open a saved list");
  auto* progress = Find<QProgressBar>(window.get(), "progressBar");
  EXPECT_EQ(progress->minimum(), 0);
  EXPECT_EQ(progress->maximum(), 100);
  EXPECT_EQ(progress->value(), 0);
  EXPECT_EQ(window->Results().TermCount(), 0);
  // The icon comes once the window has painted its first frame.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTRY_VERIFY(!window->windowIcon().isNull());
}

TEST_F(MainWindowTest, EnterAndEscapeNeitherPressAButtonNorCloseTheWindow) {
  // A loaded list enables Search. A key press that started a search would disable it again, and
  // that is how the check on searchButton notices one.
  BrowseTo("a\r\nb\r\n");
  // BrowseTo has just logged a request of its own; without clearing it the later check would fail
  // even if no key pressed "Browse...".
  prompts.openRequests.clear();
  const char* targets[] = {"editListButton", "browseButton", "searchButton", "optionsButton",
                           "closeButton",    "resultsTree",  "listPathLabel"};
  for (const char* name : targets) {
    QWidget* target = Find<QWidget>(window.get(), name);
    target->setFocus();
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(target, key);
    }
  }
  // Gives reactions that were only queued by the keys time to run, since the checks below all look
  // for something that did not happen.
  QTest::qWait(20);
  EXPECT_TRUE(endedWith.empty());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(prompts.openRequests.empty()) << "Browse... was pressed";
  EXPECT_TRUE(Enabled("searchButton")) << "Search was pressed";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, CannotBeMadeSmallerThanItsMinimumButCanBeMaximized) {
  window->resize(100, 100);
  EXPECT_GE(window->width(), 484);
  EXPECT_GE(window->height(), 256);
  EXPECT_EQ(window->minimumSize(), QSize(484, 256));
  // QWIDGETSIZE_MAX is Qt's default and means no upper limit; a smaller maximum would keep the
  // window from filling the screen.
  EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(MainWindowTest, ControlsFollowTheirAnchorsWhenResized) {
  const char* names[] = {"editListButton", "browseButton",         "hintLabel",     "listPathLabel",
                         "searchButton",   "exportButton",         "optionsButton", "closeButton",
                         "resultsTree",    "requestFailuresLabel", "progressBar"};
  std::map<std::string, QRect> before;
  for (const char* name : names) before[name] = Find<QWidget>(window.get(), name)->geometry();
  const QSize reference = window->size();

  window->resize(reference + QSize(100, 50));
  // What moves (dx, dy) and what grows (dw, dh) with 100 px more width and 50 px more height.
  struct Change {
    const char* name;
    int dx, dy, dw, dh;
  };
  const Change changes[] = {
      {"editListButton", 0, 0, 0, 0},   {"browseButton", 0, 0, 0, 0},
      {"hintLabel", 0, 0, 0, 0},        {"listPathLabel", 0, 0, 100, 0},
      {"searchButton", 0, 50, 0, 0},    {"exportButton", 0, 50, 0, 0},
      {"optionsButton", 100, 50, 0, 0}, {"closeButton", 100, 50, 0, 0},
      {"resultsTree", 0, 0, 100, 50},   {"requestFailuresLabel", 0, 50, 100, 0},
      {"progressBar", 0, 50, 100, 0},
  };
  for (const Change& c : changes) {
    const QRect was = before[c.name];
    const QRect now = Find<QWidget>(window.get(), c.name)->geometry();
    EXPECT_EQ(now, QRect(was.x() + c.dx, was.y() + c.dy, was.width() + c.dw, was.height() + c.dh))
        << c.name;
  }

  window->resize(QSize(484, 256));
  window->resize(reference);
  for (const char* name : names) {
    EXPECT_EQ(Find<QWidget>(window.get(), name)->geometry(), before[name]) << name;
  }
}

TEST_F(MainWindowTest, WindowMenuEndsWithASeparatorAndTheAboutEntry) {
  QStringList shownAbout;
  QStringList entries;  // the menu's entries, a separator as "-"
  // Armed before the menu opens, because opening it may not return until it closes; the lambda
  // then runs inside the menu's event loop. A failed ASSERT in it leaves only the lambda, but
  // `entries` stays empty and the size check further down stops the test.
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) entries << (action->isSeparator() ? "-" : action->text());
    // Registered before the action is triggered, as a modal box would hold up the trigger call
    // until it is answered.
    WhenModal([&](QWidget* about) {
      shownAbout << about->windowTitle();
      for (auto* label : about->findChildren<QLabel*>()) shownAbout << label->text();
      ClickButton(about, "okButton");
    });
    for (QAction* action : actions) {
      if (action->objectName() == "aboutAction") action->trigger();
    }
    // Triggering an action from code does not close its menu, so it is closed by hand.
    menu->close();
  });
  // A right-click on the background, below the buttons of the top row.
  const QPoint background(window->width() - 20, 40);
  QContextMenuEvent event(QContextMenuEvent::Mouse, background, window->mapToGlobal(background));
  QApplication::sendEvent(window.get(), &event);
  // Lets the timer fire if opening the menu returned at once.
  QTest::qWait(50);

  // Guards the access to the entry before the last.
  ASSERT_GE(entries.size(), 2);
  EXPECT_EQ(entries.last(), "&About Velmora...");
  EXPECT_EQ(entries[entries.size() - 2], "-");
  ASSERT_FALSE(shownAbout.isEmpty());
  EXPECT_EQ(shownAbout.front(), "About Velmora");
  EXPECT_TRUE(shownAbout.contains("Velmora Version 1.0"));
  EXPECT_TRUE(endedWith.empty());
}

TEST_F(MainWindowTest, CloseEndsTheProcessWithExitCodeZero) {
  Button("closeButton")->click();
  EXPECT_EQ(endedWith, std::vector<int>{0});
  window->close();  // the frame's close box runs the same procedure
  EXPECT_EQ(endedWith, (std::vector<int>{0, 0}));
  EXPECT_TRUE(window->isVisible());
}

// An idle transfers window is closed by the first Close, as its own close would close it;
// the next Close ends the program. (With a download running it asks first: see
// DownloadCommandTest.)
TEST_F(MainWindowTest, CloseAsksAnOpenTransfersWindowFirst) {
  window->ShowTransfers();
  ASSERT_NE(window->TransfersWindow(), nullptr);
  Button("closeButton")->click();
  EXPECT_TRUE(endedWith.empty()) << "the first Close only closes an idle transfers window";
  EXPECT_EQ(prompts.cancelTransfersPrompts, 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000));
  Button("closeButton")->click();
  EXPECT_EQ(endedWith, std::vector<int>{0});
}

TEST_F(MainWindowTest, OpeningAnEmptyListEnablesSearch) {
  // The file has no terms, yet Search becomes available: an open list is what matters, not its
  // length.
  BrowseTo("");
  EXPECT_TRUE(Enabled("searchButton"));
  EXPECT_FALSE(Enabled("exportButton"));
  EXPECT_EQ(window->Results().TermCount(), 0);
}

TEST_F(MainWindowTest, SearchStaysDisabledAfterARunUntilTheTermsAreRebuilt) {
  BrowseTo("red sky\r\nblue sea\r\n");
  PressSearch();
  EXPECT_FALSE(Enabled("searchButton"));
  EXPECT_FALSE(Enabled("exportButton"));

  WaitForTheRunsEnd();  // every fetch fails: the steps enable export, with no hit found
  EXPECT_TRUE(Enabled("exportButton"));
  EXPECT_FALSE(Enabled("searchButton"));
  EXPECT_TRUE(Enabled("exportButton"));

  BrowseTo("other\r\n");
  EXPECT_TRUE(Enabled("searchButton"));
  EXPECT_FALSE(Enabled("exportButton"));
}

TEST_F(MainWindowTest, SearchSetsTheProgressRangeToTermsTimesEngines) {
  SettingsValues values = window->CurrentSettings();
  values.engineEnabled = {true, false, true, false};
  OpenMainWindow(values);
  BrowseTo("a\r\nb\r\nc\r\n");
  PressSearch();
  auto* progress = Find<QProgressBar>(window.get(), "progressBar");
  EXPECT_EQ(progress->minimum(), 0);
  EXPECT_EQ(progress->maximum(), 6);
  EXPECT_EQ(progress->value(), 0);
  WaitForTheRunsEnd();
  EXPECT_EQ(progress->value(), 6);
}

// A range of 0 to 0 is drawn as a busy indicator; a search without steps shows an empty bar.
TEST_F(MainWindowTest, ASearchWithoutStepsShowsAnEmptyBar) {
  // Looks the bar up on each call because the window is replaced between the calls.
  auto expectEmptyBar = [&](const char* when) {
    const auto* progress = Find<QProgressBar>(window.get(), "progressBar");
    EXPECT_LT(progress->minimum(), progress->maximum()) << when;
    EXPECT_EQ(progress->value(), progress->minimum()) << when;
  };
  SettingsValues values = window->CurrentSettings();
  // Two terms times no engines give 0 steps; further down, no terms times four engines reach 0
  // from the other side.
  values.engineEnabled = {false, false, false, false};
  OpenMainWindow(values);
  BrowseTo("a\r\nb\r\n");
  window->OnSearch();
  expectEmptyBar("no engine enabled");
  window->RebuildTermItems("c\r\n");
  expectEmptyBar("after the terms are rebuilt");

  values.engineEnabled = {true, true, true, true};
  OpenMainWindow(values);
  BrowseTo("");
  window->OnSearch();
  expectEmptyBar("an empty tree");
  window->RebuildTermItems("");
  expectEmptyBar("after the terms are rebuilt");
}

}  // namespace
}  // namespace velmora::testing
