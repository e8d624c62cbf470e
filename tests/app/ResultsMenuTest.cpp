// The results tree's context menu, double-click and keys on the real tree, with real mouse
// and key events; what they start is seen through recording stand-ins for the player (in a
// temporary player directory) and xdg-open (first on PATH).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <sys/stat.h>

#include <optional>

#include "app/MainWindow.h"
#include "app/ResultsCommands.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingProgram.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

using Call = RecordingProgram::Call;

// The three ordinary hits differ in what a playlist has to cope with: a title with a space, an
// escaped space in the url, and a length of -1, which is written as it stands ("#EXTINF:-1,A
// two").
const SearchResult kHitA1{120, "A one.mp3", "http://a.example/A%20one.mp3"};
const SearchResult kHitA2{-1, "A two", "http://a.example/two.mp3"};
const SearchResult kHitC1{300, "C one.mp3", "http://c.example/one.mp3"};
// A track whose artist allows no download: its stream link names the application.
const SearchResult kStreamOnly{.lengthSec = 233,
                               .title = "Band - Stream",
                               .url = "http://jamendo.example/stream/?trackid=7&from=app-demo",
                               .streamOnly = true};
// The url above cut before "&from=": the track id stays, the rest goes.
const std::string kStreamOnlyHandedOn = "http://jamendo.example/stream/?trackid=7";

// What an opened popup showed.
struct MenuSeen {
  QString name;         // "Popup Top" or "ListPopupTop"; empty when no menu opened
  QStringList enabled;  // the texts of its enabled entries, in order
};

// A hit's menu ends with "Copy link", after the entries a term's menu has.
const QStringList kAllEntries = {"Play selection",
                                 "Enqueue selection",
                                 "Download",
                                 "Play all results",
                                 "Enqueue all results",
                                 "Export all results...",
                                 "Download &best of each term",
                                 "Save the terms still &wanted...",
                                 "Delete",
                                 "Copy link"};
// The same entries in the same order without "Download" and "Copy link", which a term does not
// offer. The lists are compared whole, so the order of the menu is tested too.
const QStringList kTermEntries = {"Play selection",
                                  "Enqueue selection",
                                  "Play all results",
                                  "Enqueue all results",
                                  "Export all results...",
                                  "Download &best of each term",
                                  "Save the terms still &wanted...",
                                  "Delete"};
// The list's menu before a search has reported progress, and after.
const QStringList kListEntries = {"Edit list", "Browse..."};
const QStringList kListEntriesWithResults =
    kListEntries + QStringList{"Download &best of each term", "Save the terms still &wanted..."};

// Runs each test on a shown main window with an empty tree; FillTree then supplies the terms and
// hits, and ReportProgress opens the commands that need results. The menu helpers all go through
// WithMenu, which differs only in what opens the popup. What a command started is read from player
// and opener, what it wrote from the files in dir, and what it asked from the prompts.
class ResultsMenuTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    for (const char* sub : {"player", "bin", "player-calls", "opener-calls"}) {
      // The programs and the window below use these directories, so SetUp stops at the first one
      // that cannot be made.
      ASSERT_EQ(mkdir(dir.File(sub).c_str(), 0755), 0);
    }
    player.emplace(dir.File("player/winamp.exe"), dir.File("player-calls"));
    opener.emplace(dir.File("bin/xdg-open"), dir.File("opener-calls"));
    path.emplace(dir.File("bin"));
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.winampDir = dir.File("player");
    OpenMainWindow(values);
    window->show();
    // The clicks are sent to the window's own handle, so it has to be on the screen before a test
    // begins.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  void TearDown() override {
    // The window goes while the PATH prefix still stands, so nothing it does on closing can meet
    // another PATH; both go before the base class takes down the rest.
    window.reset();
    path.reset();
    GuiTest::TearDown();
  }

  ResultsTree& Tree() const { return window->Tree(); }
  ResultStore& Results() const { return window->Results(); }

  // Three terms; the first and the last with hits, all expanded.
  void FillTree() {
    // The list's lines become terms 0, 1 and 2. Term B is left without hits on purpose: the tests
    // use it for the empty playlist and for commands that must not depend on the clicked term.
    OpenListText("Term A\r\nTerm B\r\nTerm C\r\n");
    AddHits(Results(), 0, {kHitA1, kHitA2});
    AddHits(Results(), 2, {kHitC1});
    termA = Results().TermAt(0);
    termB = Results().TermAt(1);
    termC = Results().TermAt(2);
    hitA1 = Results().HitAt(0, 0);
    hitA2 = Results().HitAt(0, 1);
    hitC1 = Results().HitAt(2, 0);
    // A hit has a label to click only while its term is expanded; the events are then run so that
    // the tree is laid out before a test asks for label positions.
    Tree().expandAll();
    QCoreApplication::processEvents();
  }

  // A search whose every fetch fails: the hits stay, and the commands on all results open.
  void ReportProgress() { SearchToTheEnd(); }

  // Runs open, which is to show a popup; records it and chooses the entry named choose from
  // it (with the keyboard, as a user would), or closes it when choose is empty.
  MenuSeen WithMenu(const std::function<void()>& open, const QString& choose = {}) {
    MenuSeen seen;
    {
      // The watch must stand before open() runs, since the popup may be shown and closed inside
      // that call. If none comes, the callback does not run and seen keeps its empty name.
      PopupWatch watch([&seen, choose](QMenu* menu) {
        seen.name = menu->objectName();
        seen.enabled = EnabledEntries(*menu);
        ChooseOrClose(*menu, choose);
      });
      open();
    }
    // Runs what the chosen entry left in the event queue, so the caller can check its effects at
    // once.
    QCoreApplication::processEvents();
    return seen;
  }

  // A right-button click at a point of the tree's viewport, through the window system.
  MenuSeen RightClick(const QPoint& viewportPoint, const QString& choose = {}) {
    // The point is turned into window coordinates because the events go to the window, not to the
    // viewport: Qt then finds the widget under the pointer itself, as it does for a real click.
    const QPoint at = Tree().viewport()->mapTo(window.get(), viewportPoint);
    return WithMenu(
        [&] {
          QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
          QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        },
        choose);
  }

  void DoubleClick(const QPoint& viewportPoint) {
    const QPoint at = Tree().viewport()->mapTo(window.get(), viewportPoint);
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
  }

  MenuSeen RightClickLabel(TreeItem item, const QString& choose = {}) {
    // The middle of the label, because a click elsewhere in the same row opens the list's popup
    // instead of the item's.
    return RightClick(Tree().LabelRect(item).center(), choose);
  }

  // Selects the item (kNoItem: keeps the selection) and presses the Delete key in the tree.
  void DeleteWithKey(TreeItem item) {
    // Focus comes before the selection: getting the focus may itself make the first item current,
    // which would otherwise undo the choice.
    Tree().setFocus();
    if (item != kNoItem) Tree().Select(item);
    QTest::keyClick(&Tree(), Qt::Key_Delete);
  }

  // The result has an empty name when the key opens no menu, so this also serves to show that a
  // key does nothing.
  MenuSeen Key(int key, Qt::KeyboardModifiers modifiers, const QString& choose = {}) {
    Tree().setFocus();
    return WithMenu([&] { QTest::keyClick(&Tree(), Qt::Key(key), modifiers); }, choose);
  }

  std::string PlayerPlaylist() const { return ReadFile(dir.File("player/winamp.m3u")); }

  TreeItem termA = kNoItem, termB = kNoItem, termC = kNoItem;
  TreeItem hitA1 = kNoItem, hitA2 = kNoItem, hitC1 = kNoItem;
  std::optional<RecordingProgram> player;
  std::optional<RecordingProgram> opener;
  std::optional<PathPrefix> path;
};

// The text the program is expected to write, with CRLF line ends. For kHitC1 alone that is
// "#EXTM3U", then "#EXTINF:300,C one.mp3", then its url; without results the header line stands
// alone.
std::string Playlist(std::initializer_list<SearchResult> results) {
  std::string text = "#EXTM3U\r\n";
  for (const SearchResult& r : results) {
    text += "#EXTINF:" + std::to_string(r.lengthSec) + "," + r.title + "\r\n" + r.url + "\r\n";
  }
  return text;
}

TEST_F(ResultsMenuTest, WhereTheClickLandsDecidesThePopupAndTheClickedRowIsSelected) {
  FillTree();
  // Terms sit at depth 0 and hits at depth 1. With an indentation of 20, for example, a term's
  // arrow is aimed at x = 10 and the empty space before a hit at x = 30.
  const int indent = Tree().indentation();
  struct Case {
    const char* where;
    QPoint point;
    bool haveResults;
    const char* popup;
    TreeItem selected;
    QStringList enabled;
  };
  const QRect labelA1 = Tree().LabelRect(hitA1);
  const QRect labelB = Tree().LabelRect(termB);
  // Near the lower edge of the viewport, under the last row, so that no item is hit.
  const QPoint below(labelB.left(), Tree().viewport()->height() - 4);
  // The cases run in this order on one tree, and some lean on the one before: a click in empty
  // space leaves the selection alone, so it expects the item chosen last. A click in a row but
  // beside its label does select the row, yet opens the list's popup: "right of a hit's label"
  // moves the selection from term C to the first hit.
  const Case cases[] = {
      {"term label, before progress", labelB.center(), false, "Popup Top", termB, {"Delete"}},
      {"hit label, before progress",
       labelA1.center(),
       false,
       "Popup Top",
       hitA1,
       {"Delete", "Copy link"}},
      {"empty space, before progress", below, false, "ListPopupTop", hitA1, kListEntries},
      {"hit label", labelA1.center(), true, "Popup Top", hitA1, kAllEntries},
      {"term label", Tree().LabelRect(termC).center(), true, "Popup Top", termC, kTermEntries},
      {"right of a hit's label",
       {labelA1.right() + 40, labelA1.center().y()},
       true,
       "ListPopupTop",
       hitA1,
       kListEntriesWithResults},
      {"a hit's indentation",
       {indent + indent / 2, labelA1.center().y()},
       true,
       "ListPopupTop",
       hitA1,
       kListEntriesWithResults},
      {"a term's expand arrow",
       {indent / 2, labelB.center().y()},
       true,
       "ListPopupTop",
       termB,
       kListEntriesWithResults},
      {"empty space", below, true, "ListPopupTop", termB, kListEntriesWithResults},
  };
  ASSERT_GT(labelA1.right() + 40, labelA1.right());
  // A label too wide for the viewport would put the point outside it and make that case test
  // something else.
  ASSERT_LT(labelA1.right() + 40, Tree().viewport()->width());
  bool searched = false;
  for (const Case& c : cases) {
    // Progress cannot be taken back, so the cases without results have to stand first in the
    // table; the search runs once, before the first case that needs it.
    if (c.haveResults && !searched) {
      ReportProgress();
      searched = true;
    }
    const MenuSeen seen = RightClick(c.point);
    EXPECT_EQ(seen.name, c.popup) << c.where;
    EXPECT_EQ(seen.enabled, c.enabled) << c.where;
    EXPECT_EQ(Tree().Selected(), c.selected) << c.where;
  }
  // The menus were only opened and closed, so no command may have run.
  EXPECT_TRUE(player->Calls().empty());
}

TEST_F(ResultsMenuTest, AnEmptyTreeOffersTheListPopup) {
  const MenuSeen seen = RightClick({20, 20});
  EXPECT_EQ(seen.name, "ListPopupTop");
  EXPECT_EQ(seen.enabled, kListEntries);
  EXPECT_EQ(Tree().Selected(), kNoItem);
}

TEST_F(ResultsMenuTest, PlayAndEnqueueSelectionHandAHitsUrlToThePlayer) {
  FillTree();
  ReportProgress();
  RightClickLabel(hitA1, "Play selection");
  // A single hit is handed over as its bare url; no playlist is involved. Enqueueing differs only
  // by the "/ADD" in front.
  EXPECT_EQ(player->NextCall(), Call{kHitA1.url});
  RightClickLabel(hitC1, "Enqueue selection");
  EXPECT_EQ(player->NextCall(), (Call{"/ADD", kHitC1.url}));
  // Counts the calls at the end, so a command that started the player twice would show up here.
  EXPECT_EQ(player->Calls().size(), 2u);
}

TEST_F(ResultsMenuTest, PlaySelectionOnATermHandsThePlayerAPlaylistOfItsHits) {
  FillTree();
  ReportProgress();
  const std::string playlistPath = dir.File("player/winamp.m3u");
  RightClickLabel(termA, "Play selection");
  // Both commands write to the same winamp.m3u, so its content is read before the next command
  // replaces it.
  EXPECT_EQ(PlayerPlaylist(), Playlist({kHitA1, kHitA2}));
  EXPECT_EQ(player->NextCall(), Call{playlistPath});
  RightClickLabel(termB, "Enqueue selection");
  EXPECT_EQ(PlayerPlaylist(), "#EXTM3U\r\n") << "a term without hits: the header alone";
  EXPECT_EQ(player->NextCall(), (Call{"/ADD", playlistPath}));
  EXPECT_EQ(player->Calls().size(), 2u);
}

TEST_F(ResultsMenuTest, PlayAndEnqueueAllResultsRewriteThePlayerPlaylist) {
  FillTree();
  ReportProgress();
  const std::string playlistPath = dir.File("player/winamp.m3u");
  // The clicked term has no hits of its own: "all results" takes the whole tree, wherever the menu
  // was opened.
  RightClickLabel(termB, "Play all results");
  EXPECT_EQ(PlayerPlaylist(), Playlist({kHitA1, kHitA2, kHitC1}));
  EXPECT_EQ(player->NextCall(), Call{playlistPath});
  // Deleting a hit between the two commands shows that the playlist is built anew from the store
  // each time, not kept from the first command.
  DeleteWithKey(hitA2);
  RightClickLabel(hitC1, "Enqueue all results");
  EXPECT_EQ(PlayerPlaylist(), Playlist({kHitA1, kHitC1}));
  EXPECT_EQ(player->NextCall(), (Call{"/ADD", playlistPath}));
  EXPECT_EQ(player->Calls().size(), 2u);
}

// A Winamp directory that is not there takes no winamp.m3u: the playlist goes to the cache
// folder, and with no winamp.exe either, the desktop opens it. Nothing asks the user.
TEST_F(ResultsMenuTest, WithoutAWinampDirectoryTheDesktopOpensACachePlaylist) {
  SettingsValues values = window->CurrentSettings();
  values.winampDir = dir.File("no such dir");
  // Replaces the window from SetUp, so the tree is filled only afterwards: the items FillTree
  // remembers belong to the store of the window now open.
  OpenMainWindow(values);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  FillTree();
  ReportProgress();
  RightClickLabel(termA, "Play all results");
  std::vector<Call> calls = opener->WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 1u);
  // rfind with position 0 matches at the start only, so this asks whether the path begins with the
  // cache folder and "handover-"; what follows is left open.
  EXPECT_EQ(calls[0][0].rfind(CacheDir() + "/handover-", 0), 0u) << calls[0][0];
  EXPECT_EQ(ReadFile(calls[0][0]), Playlist({kHitA1, kHitA2, kHitC1}));
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_FALSE(FileExists(dir.File("no such dir/winamp.m3u")));
}

TEST_F(ResultsMenuTest, APlaylistThatCannotBeWrittenAnywhereIsReportedAndNothingStarts) {
  SettingsValues values = window->CurrentSettings();
  values.winampDir = dir.File("no such dir");
  OpenMainWindow(values);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // A plain file where a folder is needed makes every path below it fail with "Not a directory",
  // whatever the user's rights. With the Winamp directory missing too, neither place takes the
  // playlist.
  WriteFile(homeDir.File("cache"), "a file where the cache folder should be");
  FillTree();
  ReportProgress();
  RightClickLabel(termA, "Play all results");
  RightClickLabel(termA, "Play selection");
  ASSERT_EQ(prompts.messages.size(), 2u);
  for (const auto& message : prompts.messages) {
    EXPECT_EQ(message.kind, MessageKind::Error);
    EXPECT_TRUE(message.text.contains(QString::fromStdString(CacheDir())))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains("Not a directory"));
  }
  RightClickLabel(hitA1, "Play selection");  // a hit needs no playlist: the marker call
  // The hit's call is the one to wait for: had either failed command started the desktop's opener,
  // there would be more calls than this one, or another in its place.
  ASSERT_EQ(opener->WaitForCalls(1).size(), 1u);
  EXPECT_EQ(opener->Calls()[0], Call{kHitA1.url}) << "only the hit went anywhere";
}

TEST_F(ResultsMenuTest, ExportFromTheMenuAndTheButtonWritesThePlaylistAndAsksToOpenIt) {
  FillTree();
  ReportProgress();
  const std::string first = dir.File("first.m3u");
  const std::string second = dir.File("second.m3u");
  // The answers are used up in order: a name for the menu's export, a name for the button's, then
  // a cancelled dialog. Only the first two reach the question whether to open the playlist, which
  // is answered yes and then no.
  prompts.saveAnswers = {QString::fromStdString(first), QString::fromStdString(second),
                         std::nullopt};
  prompts.playlistPromptAnswers = {true, false};

  RightClickLabel(termB, "Export all results...");
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].filter, "Playlist file (*.m3u)");
  EXPECT_EQ(prompts.saveRequests[0].defaultExtension, "m3u");
  EXPECT_EQ(prompts.saveRequests[0].initialName, "") << "the name box starts empty";
  EXPECT_EQ(prompts.saveRequests[0].initialDir.toStdString(), window->StartDir());
  EXPECT_EQ(ReadFile(first), Playlist({kHitA1, kHitA2, kHitC1}));
  const std::vector<Call> calls = opener->WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  // The yes to the first prompt hands the exported file itself to the desktop, not a copy in the
  // cache.
  EXPECT_EQ(calls[0], Call{first});

  auto* button = Find<QPushButton>(window.get(), "exportButton");
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(ReadFile(second), Playlist({kHitA1, kHitA2, kHitC1}));
  EXPECT_EQ(prompts.playlistPrompts, 2) << "Cancel keeps the file and opens nothing";

  QTest::mouseClick(button, Qt::LeftButton);  // the save dialog cancelled
  EXPECT_EQ(prompts.playlistPrompts, 2);
  EXPECT_EQ(opener->Calls().size(), 1u);
  EXPECT_TRUE(player->Calls().empty());
}

TEST_F(ResultsMenuTest, AnExportThatCannotBeWrittenIsReportedWithoutThePrompt) {
  FillTree();
  ReportProgress();
  // The folder "missing" is never made, so the write fails with the system's own reason, which the
  // message has to pass on together with the path.
  const std::string bad = dir.File("missing/list.m3u");
  prompts.saveAnswers = {QString::fromStdString(bad)};
  RightClickLabel(termA, "Export all results...");
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(bad)));
  EXPECT_TRUE(prompts.messages[0].text.contains("No such file or directory"));
  EXPECT_EQ(prompts.playlistPrompts, 0);
}

// The dialog gives back names as typed: a wildcard is a name Qt would take literally, and a
// name without an extension is given the playlist's own.
TEST_F(ResultsMenuTest, AnExportNameWithAWildcardIsRefusedAndOneWithoutAnExtensionGetsM3u) {
  FillTree();
  ReportProgress();
  struct Case {
    std::string typed;
    std::string written;  // empty: refused
  };
  // The last case has its dot in the folder's name: "some.folder/songs" has no extension and must
  // become "songs.m3u". A foreign extension such as ".txt" is kept as typed.
  const Case cases[] = {
      {"*.m3u", ""},
      {"play?list.m3u", ""},
      {"*", ""},
      {"results", "results.m3u"},
      {"results.m3u", "results.m3u"},
      {"results.txt", "results.txt"},
      {"some.folder/songs", "some.folder/songs.m3u"},
  };
  ASSERT_EQ(mkdir(dir.File("some.folder").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The messages are cleared so that each case sees its own; the prompt counter runs on through
    // the cases and is compared with its value before the click.
    prompts.messages.clear();
    const int promptsBefore = prompts.playlistPrompts;
    prompts.saveAnswers = {QString::fromStdString(dir.File(c.typed))};
    Find<QPushButton>(window.get(), "exportButton")->click();
    if (c.written.empty()) {
      EXPECT_FALSE(FileExists(dir.File(c.typed))) << "nothing is written under a wildcard";
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
      EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(dir.File(c.typed))));
      EXPECT_TRUE(prompts.messages[0].text.contains("cannot hold \"*\" or \"?\""))
          << prompts.messages[0].text.toStdString();
      EXPECT_EQ(prompts.playlistPrompts, promptsBefore) << "no offer to open it";
    } else {
      EXPECT_TRUE(prompts.messages.empty());
      EXPECT_EQ(ReadFile(dir.File(c.written)), Playlist({kHitA1, kHitA2, kHitC1}));
      EXPECT_EQ(prompts.playlistPrompts, promptsBefore + 1);
    }
  }
  // No name may have been given a second extension, and the name without one must not have been
  // written as well.
  EXPECT_FALSE(FileExists(dir.File("results.m3u.m3u")));
  EXPECT_FALSE(FileExists(dir.File("results.txt.m3u")));
  EXPECT_FALSE(FileExists(dir.File("results")));
}

TEST_F(ResultsMenuTest, DeleteRemovesAHitOrATermWithItsHitsAlsoBeforeAnySearch) {
  FillTree();
  // No progress is reported in this test, so "Delete" has to work while the commands on all
  // results are still closed.
  RightClickLabel(hitA2, "Delete");
  EXPECT_EQ(StoreRows(Results()),
            (std::vector<std::string>{"Term A", "  A one.mp3", "Term B", "Term C", "  C one.mp3"}));
  // Items stay valid when a neighbour goes: the first hit is still hitA1, and further down term B
  // moves up to place 0 under the item it had before.
  EXPECT_EQ(Results().HitAt(0, 0), hitA1);
  RightClickLabel(termA, "Delete");
  EXPECT_EQ(StoreRows(Results()), (std::vector<std::string>{"Term B", "Term C", "  C one.mp3"}));
  EXPECT_EQ(Results().TermAt(0), termB);
  EXPECT_EQ(Results().GetRecord(hitA1), std::nullopt) << "its hits went with it";
}

TEST_F(ResultsMenuTest, DownloadGivesTheHandlerACopyOfTheHitsRecord) {
  FillTree();
  ReportProgress();
  RightClickLabel(hitA1, "Download");  // no handler yet: nothing happens
  std::vector<SearchResult> asked;
  // The handler adds to the list instead of replacing it, so the count of one below also shows
  // that the "Download" chosen before there was a handler is not delivered late.
  CommandsOf(*window).SetDownloadHandler([&](const std::vector<SearchResult>& hits) {
    asked.insert(asked.end(), hits.begin(), hits.end());
  });
  RightClickLabel(hitA2, "Download");
  // The hit is removed after it was handed over, which would leave a reference into the store
  // without its record; the list must still hold all of it.
  DeleteWithKey(hitA2);
  ASSERT_EQ(Results().GetRecord(hitA2), std::nullopt);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], kHitA2) << "the copy outlives the item";
  EXPECT_FALSE(RightClickLabel(termA).enabled.contains("Download"));
}

TEST_F(ResultsMenuTest, TheListPopupRunsEditListAndBrowse) {
  FillTree();
  // Set up before the click, because the editor runs modally and the menu command does not return
  // until it is closed.
  WhenModal([](QWidget* editor) { static_cast<QDialog*>(editor)->reject(); },
            "velmora::ListEditorDialog");
  RightClick({20, Tree().viewport()->height() - 4}, "Edit list");
  RightClick({20, Tree().viewport()->height() - 4}, "Browse...");
  // No answer was prepared for the open dialog, which counts as a cancel; the request is recorded
  // all the same.
  EXPECT_EQ(prompts.openRequests.size(), 1u);
  EXPECT_EQ(prompts.openRequests[0].filter, "Text Files (*.txt)");
  EXPECT_EQ(prompts.openRequests[0].initialDir.toStdString(), window->StartDir());
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Term A", "Term B", "Term C"}))
      << "both cancelled";
}

TEST_F(ResultsMenuTest, DoubleClickPlaysAHitAndOnlyExpandsOrCollapsesATerm) {
  FillTree();
  // FillTree left everything expanded, so the first double-click collapses the term and the second
  // opens it again. The second is also needed to have the label of hitA2 back for the click that
  // follows.
  DoubleClick(Tree().LabelRect(termA).center());
  EXPECT_FALSE(Tree().isExpanded(Tree().model()->index(0, 0)));
  EXPECT_EQ(Tree().Selected(), termA);
  DoubleClick(Tree().LabelRect(termA).center());
  EXPECT_TRUE(Tree().isExpanded(Tree().model()->index(0, 0)));
  DoubleClick(Tree().LabelRect(hitA2).center());
  const std::vector<Call> calls = player->WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], Call{kHitA2.url}) << "also before any search has reported";
}

TEST_F(ResultsMenuTest, TheMenuKeyAndShiftF10OpenTheMenuOfTheSelection) {
  FillTree();
  ReportProgress();
  Tree().setFocus();  // focus alone may make the first item current
  // Takes back whatever the focus made current, so that the key really meets a tree with nothing
  // selected.
  Tree().setCurrentIndex(QModelIndex());
  MenuSeen seen = Key(Qt::Key_Menu, Qt::NoModifier);
  EXPECT_EQ(seen.name, "ListPopupTop") << "nothing selected";
  Tree().Select(hitC1);
  seen = Key(Qt::Key_Menu, Qt::NoModifier);
  EXPECT_EQ(seen.name, "Popup Top");
  EXPECT_EQ(seen.enabled, kAllEntries);
  Tree().Select(termB);
  // Term B has no hits, yet the player is still called, with a playlist that holds only its
  // header.
  seen = Key(Qt::Key_F10, Qt::ShiftModifier, "Enqueue selection");
  EXPECT_EQ(seen.name, "Popup Top");
  EXPECT_EQ(seen.enabled, kTermEntries);
  const std::vector<Call> calls = player->WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{"/ADD", dir.File("player/winamp.m3u")}));
  EXPECT_EQ(Key(Qt::Key_F10, Qt::NoModifier).name, "") << "F10 alone opens nothing";
}

TEST_F(ResultsMenuTest, ReturnPlaysAHitAndDeleteRemovesTheSelection) {
  FillTree();
  Tree().setFocus();
  Tree().Select(termA);
  // Return on a term must start nothing. That shows in the next check: the first call the player
  // gets is the hit's.
  QTest::keyClick(&Tree(), Qt::Key_Return);
  Tree().Select(hitA1);
  // The Enter key of the number pad is another key to Qt and carries its own modifier, so it is
  // tried apart from Return.
  QTest::keyClick(&Tree(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(player->NextCall(), Call{kHitA1.url}) << "a term is not played";
  Tree().Select(hitC1);
  QTest::keyClick(&Tree(), Qt::Key_Return);
  EXPECT_EQ(player->NextCall(), Call{kHitC1.url});
  EXPECT_EQ(player->Calls().size(), 2u) << "a term is not played";

  // The hit just played is still the selected item, so this removes hitC1 and leaves its term
  // standing.
  QTest::keyClick(&Tree(), Qt::Key_Delete);
  EXPECT_EQ(StoreRows(Results()),
            (std::vector<std::string>{"Term A", "  A one.mp3", "  A two", "Term B", "Term C"}));
  Tree().Select(termA);
  QTest::keyClick(&Tree(), Qt::Key_Delete);
  EXPECT_EQ(StoreRows(Results()), (std::vector<std::string>{"Term B", "Term C"}));
  EXPECT_EQ(Results().TermAt(0), termB);
}

// Ctrl-clicks on the labels, as a user picks several items.
TEST_F(ResultsMenuTest, SeveralSelectedItemsArePlayedAsOnePlaylistInTheOrderShown) {
  FillTree();
  ReportProgress();
  // Picked from the bottom up, the reverse of how they are shown, so a playlist in the order of
  // picking would be told apart from one in the order of the tree.
  for (TreeItem item : {hitC1, hitA2, hitA1}) {
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                      Tree().LabelRect(item).center());
  }
  ASSERT_EQ(Tree().SelectedItems(), (std::vector<TreeItem>{hitA1, hitA2, hitC1}));
  const MenuSeen seen = RightClickLabel(hitA2, "Play selection");
  EXPECT_EQ(seen.enabled, kAllEntries);
  EXPECT_EQ(Tree().SelectedItems().size(), 3u) << "a click on a selected item keeps them all";
  EXPECT_EQ(PlayerPlaylist(), Playlist({kHitA1, kHitA2, kHitC1}));
  const std::string playlistPath = dir.File("player/winamp.m3u");
  EXPECT_EQ(player->NextCall(), Call{playlistPath});

  // A term brings its hits, in its place.
  Tree().Select(termC);
  // This time term C is selected itself, but hitC1 is not; the hits of term A are added after it,
  // in reverse. The playlist still follows the tree: A's two hits first, then the one term C
  // brings.
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree().LabelRect(hitA2).center());
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree().LabelRect(hitA1).center());
  RightClickLabel(termC, "Enqueue selection");
  EXPECT_EQ(PlayerPlaylist(), Playlist({kHitA1, kHitA2, kHitC1}));
  EXPECT_EQ(player->NextCall(), (Call{"/ADD", playlistPath}));
  EXPECT_EQ(player->Calls().size(), 2u);
}

TEST_F(ResultsMenuTest, DeleteRemovesEverySelectedItemAndCopyLinkCopiesTheirLinks) {
  FillTree();
  Tree().Select(hitA2);
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree().LabelRect(hitC1).center());
  RightClickLabel(hitC1, "Copy link");
  // The links are joined by a newline in the order of the tree, with none after the last.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kHitA2.url + "\n" + kHitC1.url);
  // This hit is not part of the selection, so the right-click selects it alone and only its link
  // is copied.
  RightClickLabel(hitA1, "Copy link");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kHitA1.url);
  EXPECT_FALSE(RightClickLabel(termA).enabled.contains("Copy link")) << "a hit's entry";

  // Selects a hit, a term and a hit of that same term. The term takes its hit along, so the
  // deletion must cope with a selected item that is already gone, or leave it out beforehand.
  Tree().Select(hitA2);
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree().LabelRect(termC).center());
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree().LabelRect(hitC1).center());
  DeleteWithKey(kNoItem);
  EXPECT_EQ(StoreRows(Results()), (std::vector<std::string>{"Term A", "  A one.mp3", "Term B"}));
}

TEST_F(ResultsMenuTest, TheRealPlaylistPromptAnswersOkCancelAndEsc) {
  SetPrompts(nullptr);  // the real dialog
  struct Case {
    std::function<void(QWidget*)> answer;
    bool expected;
  };
  // Return has to act as the OK button and Escape as Cancel, though neither case touches a button.
  const Case cases[] = {
      {[](QWidget* d) { ClickButton(d, "okButton"); }, true},
      {[](QWidget* d) { ClickButton(d, "cancelButton"); }, false},
      {[](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
      {[](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }, true},
  };
  for (const Case& c : cases) {
    // The dialog blocks inside ConfirmOpenPlaylist, so its answer is arranged before the call.
    WhenModal(c.answer, "velmora::PlaylistPromptDialog");
    EXPECT_EQ(Prompts().ConfirmOpenPlaylist(window.get()), c.expected);
  }
  // Puts the recording prompts back, so that nothing after this point opens a real dialog.
  SetPrompts(&prompts);
}

// The whole road: a preset chosen in Options, then "Play selection" on a term from the menu
// that a right-click opens; the player gets a new cache playlist of the term's hits.
TEST_F(ResultsMenuTest, APresetChosenInOptionsPlaysATermFromTheMenu) {
  RecordingProgram audacious(dir.File("bin/audacious"), dir.File("player-calls"));
  WhenModal(
      [](QWidget* options) {
        auto* combo = Find<QComboBox>(options, "playerCombo");
        combo->setCurrentIndex(combo->findText("Audacious"));
        ClickButton(options, "applyButton");
      },
      "velmora::OptionsDialog");
  window->OnOptions();
  // The command shows what to expect below: "-E" arrives as the first argument, and the playlist's
  // path in the place of "%U" as the second.
  ASSERT_EQ(window->CurrentSettings().playCommand, "audacious -E %U");
  FillTree();
  ReportProgress();
  RightClickLabel(termA, "Play selection");
  const std::vector<Call> calls = audacious.WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 2u);
  EXPECT_EQ(calls[0][0], "-E");
  EXPECT_EQ(calls[0][1].rfind(CacheDir() + "/handover-", 0), 0u) << calls[0][1];
  EXPECT_EQ(ReadFile(calls[0][1]), Playlist({kHitA1, kHitA2}));
  // The Winamp directory is still there and could take the file, but a chosen play command sends
  // the playlist to the cache instead.
  EXPECT_FALSE(FileExists(dir.File("player/winamp.m3u")));
  EXPECT_TRUE(opener->Calls().empty());
}

// What "Download" of an opened "Popup Top" showed: whether it was enabled, and the tooltip the
// menu shows when the pointer rests on it (empty: none).
struct DownloadSeen {
  bool enabled = false;
  QString tip;
};

// Must be called while the menu is open, since it needs the entry's place in it. Without a
// "Download" entry the result keeps its defaults, disabled and without a tip.
DownloadSeen SeeDownload(QMenu& menu) {
  DownloadSeen seen;
  for (QAction* action : menu.actions()) {
    if (action->text() != "Download") continue;
    seen.enabled = action->isEnabled();
    const QPoint at = menu.actionGeometry(action).center();
    // Stands for the pointer resting on the entry. sendEvent delivers it before returning, so the
    // tooltip can be read straight afterwards without waiting for the usual delay.
    QHelpEvent help(QEvent::ToolTip, at, menu.mapToGlobal(at));
    QCoreApplication::sendEvent(&menu, &help);
    if (QToolTip::isVisible()) seen.tip = QToolTip::text();
    // The tooltip belongs to the whole application, not to this menu, so it is told to go before
    // another menu is examined.
    QToolTip::hideText();
  }
  return seen;
}

// "Download" is grayed on a hit whose artist allows no download, and its tooltip says why; it
// is there again once a hit that may be downloaded is selected too (the download then leaves
// the other out), and its tooltip is gone on every other hit.
TEST_F(ResultsMenuTest, DownloadIsGrayedWithItsReasonOnAStreamOnlyHit) {
  FillTree();
  AddHits(Results(), 1, {kStreamOnly});
  // The new hit came after FillTree had expanded the tree, and term B had no hits then; its label
  // can be clicked only once the term is open.
  Tree().expandAll();
  const TreeItem stream = Results().HitAt(1, 0);
  ReportProgress();
  std::vector<SearchResult> asked;
  CommandsOf(*window).SetDownloadHandler(
      [&](const std::vector<SearchResult>& hits) { asked = hits; });

  // RightClick records only names and enabled entries. Here the menu must be examined further
  // while it is up, so the watch calls SeeDownload first and only then chooses or closes.
  const auto seeAt = [&](TreeItem item, const QString& choose = {}) {
    DownloadSeen seen;
    PopupWatch watch([&](QMenu* menu) {
      seen = SeeDownload(*menu);
      ChooseOrClose(*menu, choose);
    });
    const QPoint at = Tree().viewport()->mapTo(window.get(), Tree().LabelRect(item).center());
    QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    // Without a popup, seen would keep enabled at false and so look like a grayed entry; this
    // check tells the two apart.
    EXPECT_TRUE(watch.Seen());
    return seen;
  };
  const DownloadSeen alone = seeAt(stream);
  EXPECT_FALSE(alone.enabled);
  EXPECT_EQ(alone.tip,
            "The artist allows no download of this track: it can be played and enqueued only.");

  // The right-click on an item outside the selection selects it alone, so the stream-only hit no
  // longer counts here.
  const DownloadSeen other = seeAt(hitA1);
  EXPECT_TRUE(other.enabled);
  EXPECT_EQ(other.tip, "") << "the reason belongs to the stream-only hit";

  // Adds the stream-only hit to hitA1, which the click before left selected. The right-click on it
  // then keeps both.
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree().LabelRect(stream).center());
  const DownloadSeen both = seeAt(stream, "Download");
  EXPECT_TRUE(both.enabled);
  // The handler is given both selected hits, the stream-only one included, in the order of the
  // tree.
  EXPECT_EQ(asked, (std::vector<SearchResult>{kHitA1, kStreamOnly}));
}

// A stream-only hit plays and enqueues; the player, the playlists, the export and the
// clipboard get its link without the "from" that names the application.
TEST_F(ResultsMenuTest, AStreamOnlyHitIsPlayedExportedAndCopiedWithoutTheApplicationsId) {
  FillTree();
  AddHits(Results(), 1, {kStreamOnly});
  Tree().expandAll();
  const TreeItem stream = Results().HitAt(1, 0);
  ReportProgress();
  // Only the url differs from the stored hit: a playlist still shows its title and its length of
  // 233 seconds.
  SearchResult handedOn = kStreamOnly;
  handedOn.url = kStreamOnlyHandedOn;

  // The three commands take the two ways to the player: a single hit goes as an argument, its term
  // as a playlist. The link has to be shortened on both.
  RightClickLabel(stream, "Play selection");
  EXPECT_EQ(player->NextCall(), Call{kStreamOnlyHandedOn});
  RightClickLabel(stream, "Enqueue selection");
  EXPECT_EQ(player->NextCall(), (Call{"/ADD", kStreamOnlyHandedOn}));
  RightClickLabel(termB, "Play selection");
  EXPECT_EQ(PlayerPlaylist(), Playlist({handedOn}));
  EXPECT_EQ(player->NextCall(), Call{dir.File("player/winamp.m3u")});

  const std::string exported = dir.File("all.m3u");
  prompts.saveAnswers = {QString::fromStdString(exported)};
  prompts.playlistPromptAnswers = {false};
  RightClickLabel(stream, "Export all results...");
  // The hit stands under term B, so it comes between those of A and C, and the other links are
  // written unchanged.
  EXPECT_EQ(ReadFile(exported), Playlist({kHitA1, kHitA2, handedOn, kHitC1}));

  // One ordinary and one stream-only hit are copied together, to show that only the second link is
  // shortened.
  Tree().Select(hitA1);
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree().LabelRect(stream).center());
  RightClickLabel(stream, "Copy link");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            kHitA1.url + "\n" + kStreamOnlyHandedOn);
}

}  // namespace
}  // namespace velmora::testing
