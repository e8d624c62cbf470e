// The best of each term in the window: the best hit marked and the terms still wanted muted,
// whatever the view's order and filter; "Download best of each term" through a loopback server
// as every download's proxy; "Save the terms still wanted..." byte for byte.
#include <QDir>
#include <QFont>
#include <QMenu>
#include <QPalette>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ResultsCommands.h"
#include "downloads/TransfersTestSupport.h"
#include "resources/Strings.h"
#include "search/ResultsProxy.h"
#include "search/ResultsTree.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

const QString kDownloadBest = "Download &best of each term";
const QString kSaveWanted = "Save the terms still &wanted...";

// One term of the fixture's list, its hits and what the window makes of them.
struct Song {
  std::string term;
  std::vector<SearchResult> hits;
  int best;             // the row of its best hit; -1: none
  const char* tooltip;  // a term still wanted says why; nullptr: it is not
};

class BestOfEachTermTest : public TransfersTest {
 protected:
  // Every kind of hit that is not a term's file: live cuts, remixes, previews, other songs, a
  // stream-only copy, a term's file already in the folder.
  std::vector<Song> Songs() const {
    return {
        {"Marlow Vance - Lights",
         {{245, "Marlow Vance - Lights (Live at Harbour Hall)", Url("/a/live.mp3"), 0},
          {30, "Marlow Vance - Lights", Url("/a/preview.mp3"), 1},
          {-1, "Marlow Vance - Lights (Original Mix) [2011]", Url("/a/original.mp3"), 2},
          {250, "Marlow Vance - Lights", Url("/a/lights.mp3"), 1}},
         3,
         nullptr},
        {"Ann Petrel - One",
         {{200, "Ann Petrel - One (Remix)", Url("/b/remix.mp3"), 0},
          {20, "Ann Petrel - One", Url("/b/clip.mp3"), 1}},
         -1,
         "only live, remix or preview versions"},
        {"Zed Quill - Nothing Else",
         {{200, "Zed Quill - Something", Url("/c/other.mp3"), 0}},
         -1,
         "no hit has every word of the term"},
        {"Cy Tern - Two",
         {{.lengthSec = 200,
           .title = "Cy Tern - Two",
           .url = Url("/d/stream?from=app"),
           .engine = 0,
           .streamOnly = true},
          {200, "Cy Tern - Two (feat. Moe)", Url("/d/two.mp3"), 1}},
         1,
         nullptr},
        {"Lights - Marlow Vance",
         {{240, "Marlow Vance - Lights", Url("/e/lights.mp3"), 2}},
         0,
         nullptr},
        {"Ivo Wren - Song", {}, -1, "no hit has every word of the term"},
        // Its file is in the download folder already: done, though a search found it again.
        {"Bo Finch - Rain", {{200, "Bo Finch - Rain", Url("/f/rain.mp3"), 0}}, 0, nullptr},
        // No best, but a file of it is there: not wanted any more.
        {"Ula Moss - Dawn",
         {{200, "Ula Moss - Dawn (Live)", Url("/g/dawn-live.mp3"), 0}},
         -1,
         nullptr},
    };
  }

  // Opens the window on a list of the songs' terms (with these line ends), downloadDir as the
  // default download directory ("" for none) holding the two files the fixture has, and the
  // hits of a search that has ended.
  // The files stay as the server sent them unless tags are asked for.
  void Open(const std::string& downloadDir, const std::string& lineEnd = "\r\n",
            const std::string& nameTemplate = "{artist} - {title}", bool writeTags = false) {
    SettingsValues values = window->CurrentSettings();
    values.downloadDir = downloadDir;
    values.nameTemplate = nameTemplate;
    values.writeTags = writeTags;
    OpenMainWindow(values);
    window->resize(760, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    std::string list;
    for (const Song& song : Songs()) list += song.term + lineEnd;
    OpenListText(list);
    FillHits();
  }

  void FillHits() {
    for (const char* name : {"music", "picked"}) mkdir(dir.File(name).c_str(), 0755);
    WriteFile(dir.File("music/Bo Finch - Rain.mp3"), "had it");
    WriteFile(dir.File("music/Ula Moss - Dawn (Live).mp3"), "had it");
    const std::vector<Song> songs = Songs();
    for (int term = 0; term < static_cast<int>(songs.size()); ++term) {
      AddHits(window->Results(), term, songs[term].hits);
    }
    Tree().expandAll();
    SearchToTheEnd();  // its requests go to the server too, and find nothing
    QCoreApplication::processEvents();
  }

  ResultsTree& Tree() const { return window->Tree(); }
  ResultsProxy& Shown() const { return *Tree().Shown(); }
  QModelIndex ShownTerm(int term) const { return Shown().index(term, 0); }

  // The links of the hits of a term the view shows in bold, in the order shown.
  std::vector<std::string> BoldLinks(int term) const {
    std::vector<std::string> links;
    const QModelIndex parent = ShownTerm(term);
    for (int row = 0; row < Shown().rowCount(parent); ++row) {
      const QModelIndex hit = Shown().index(row, 0, parent);
      const QVariant font = hit.data(Qt::FontRole);
      if (font.isValid() && font.value<QFont>().bold()) {
        // The tooltip ends with the link (a hit already downloaded says where first).
        links.push_back(hit.data(Qt::ToolTipRole).toString().section('\n', -1).toStdString());
      }
    }
    return links;
  }

  // Each term's bold links, as they should be when the view shows every hit.
  void ExpectTheBestOfEachTerm(const char* when) const {
    SCOPED_TRACE(when);
    const std::vector<Song> songs = Songs();
    for (int term = 0; term < static_cast<int>(songs.size()); ++term) {
      const Song& song = songs[term];
      std::vector<std::string> expected;
      if (song.best >= 0) expected.push_back(song.hits[song.best].url);
      EXPECT_EQ(BoldLinks(term), expected) << song.term;
    }
  }

  TransfersWindow* Transfers() const {
    return qobject_cast<TransfersWindow*>(window->TransfersWindow());
  }

  // The names of the transfers window's rows, in order.
  QStringList RowNames() const {
    QStringList names;
    if (!Transfers()) return names;
    const QAbstractItemModel* model = ListOf(Transfers())->model();
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->index(row, 0).data().toString();
    return names;
  }

  void WaitForEveryRow() {
    if (!Transfers()) return;
    Watch(Transfers());
    for (int row = 0; row < RowNames().size(); ++row) {
      ASSERT_TRUE(WaitForStatus(Transfers(), row, "finished")) << row;
    }
    QCoreApplication::processEvents();
  }

  // The tree's menu from the keyboard (the menu key with nothing selected gives the list's
  // popup, on a selected item its own), choosing entry.
  void ChooseFromKeyboardMenu(int key, Qt::KeyboardModifiers modifiers, const QString& entry) {
    Tree().setFocus();
    PopupWatch watch([entry](QMenu* menu) { ChooseOrClose(*menu, entry); });
    QTest::keyClick(&Tree(), Qt::Key(key), modifiers);
    EXPECT_TRUE(watch.Seen());
    QCoreApplication::processEvents();
  }

  // The window's background menu, choosing entry; the entries it had enabled.
  QStringList ChooseFromWindowMenu(const QString& entry) {
    QStringList enabled;
    PopupWatch watch([&](QMenu* menu) {
      enabled = EnabledEntries(*menu);
      ChooseOrClose(*menu, entry);
    });
    const QPoint background(window->width() - 20, 40);
    QContextMenuEvent event(QContextMenuEvent::Mouse, background, window->mapToGlobal(background));
    QApplication::sendEvent(window.get(), &event);
    EXPECT_TRUE(watch.Seen());
    QCoreApplication::processEvents();
    return enabled;
  }

  // Selects the items as a user would: a click on the first, Ctrl+clicks on the others.
  void SelectItems(const std::vector<TreeItem>& items) {
    Tree().Select(items.front());
    for (std::size_t i = 1; i < items.size(); ++i) {
      QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                        Tree().LabelRect(items[i]).center());
    }
    ASSERT_EQ(Tree().SelectedItems().size(), items.size());
  }
};

TEST_F(BestOfEachTermTest, TheBestIsMarkedAndTheTermsStillWantedAreMutedWithTheirReason) {
  ASSERT_NO_FATAL_FAILURE(Open(dir.File("music")));
  ExpectTheBestOfEachTerm("as found");
  const QColor muted = QGuiApplication::palette().color(QPalette::PlaceholderText);
  const std::vector<Song> songs = Songs();
  for (int term = 0; term < static_cast<int>(songs.size()); ++term) {
    const Song& song = songs[term];
    SCOPED_TRACE(song.term);
    const QModelIndex shown = ShownTerm(term);
    if (song.tooltip) {
      EXPECT_EQ(shown.data(Qt::ForegroundRole).value<QColor>(), muted);
      EXPECT_EQ(shown.data(Qt::ToolTipRole).toString(), song.tooltip);
      EXPECT_EQ(shown.data(Qt::AccessibleDescriptionRole).toString(),
                QString("Still wanted: ") + song.tooltip);
      EXPECT_TRUE(shown.data(Qt::AccessibleTextRole).toString().endsWith(", still wanted"));
    } else {
      EXPECT_FALSE(shown.data(Qt::ForegroundRole).isValid());
      EXPECT_FALSE(shown.data(Qt::ToolTipRole).isValid());
    }
  }
  // A star beside the bold, and the same for assistive technology.
  const QModelIndex best = Shown().index(3, 0, ShownTerm(0));
  EXPECT_FALSE(best.data(Qt::DecorationRole).isNull());
  EXPECT_EQ(best.data(Qt::AccessibleTextRole).toString(), "Marlow Vance - Lights, best hit");
  EXPECT_EQ(best.data(Qt::AccessibleDescriptionRole).toString(), "The best hit of its term");
  EXPECT_TRUE(Shown().index(0, 0, ShownTerm(0)).data(Qt::DecorationRole).isNull());

  const QString dirName = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  QDir().mkpath(dirName);
  Tree().setColumnWidth(0, 380);
  QCoreApplication::processEvents();
  // The run's last changes hold the tree's painting back a moment.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Tree().updatesEnabled(); }));
  EXPECT_TRUE(window->grab().save(dirName + "/best-of-each-term.png"));
}

// The best is the store's: no order, filter or hiding of copies in the view moves it.
TEST_F(BestOfEachTermTest, SortingFilteringAndEachFileOnceLeaveTheBestWhereItIs) {
  ASSERT_NO_FATAL_FAILURE(Open(dir.File("music")));
  for (int column : {0, 1, 2}) {
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      Tree().sortByColumn(column, order);
      QCoreApplication::processEvents();
      ExpectTheBestOfEachTerm(("sorted by column " + std::to_string(column)).c_str());
    }
  }
  Tree().SetEachFileOnce(true);
  ExpectTheBestOfEachTerm("each file once");
  // The best hidden by the filter: none of the hits shown takes its place.
  Tree().SetFilterText("harbour");
  QCoreApplication::processEvents();
  ASSERT_EQ(Shown().rowCount(ShownTerm(0)), 1);
  EXPECT_TRUE(BoldLinks(0).empty());
  Tree().SetFilterText("");
  QCoreApplication::processEvents();
  ExpectTheBestOfEachTerm("the filter cleared");
}

// Each term is chosen again as its own hits change: a new hit that is the song, a best deleted.
TEST_F(BestOfEachTermTest, ATermsBestFollowsItsHitsAsTheyComeAndGo) {
  ASSERT_NO_FATAL_FAILURE(Open(dir.File("music")));
  AddHits(window->Results(), 2, {{180, "Zed Quill - Nothing Else", Url("/c/song.mp3"), 1}});
  EXPECT_EQ(BoldLinks(2), std::vector<std::string>{Url("/c/song.mp3")});
  EXPECT_FALSE(ShownTerm(2).data(Qt::ForegroundRole).isValid()) << "no longer wanted";
  EXPECT_FALSE(ShownTerm(2).data(Qt::ToolTipRole).isValid());

  window->Results().Delete(window->Results().HitAt(0, 3));
  QCoreApplication::processEvents();
  EXPECT_EQ(BoldLinks(0), std::vector<std::string>{Url("/a/original.mp3")}) << "the next best";
  window->Results().Delete(window->Results().HitAt(0, 2));
  QCoreApplication::processEvents();
  EXPECT_TRUE(BoldLinks(0).empty());
  EXPECT_EQ(ShownTerm(0).data(Qt::ToolTipRole).toString(), "only live, remix or preview versions");
}

// Nothing selected: every term's best, into the default download directory without a dialog,
// under the names of a download of several hits; a term whose file is there is left out, so
// a second time downloads nothing.
TEST_F(BestOfEachTermTest, EveryTermsBestGoesToTheDownloadFolderUnderTheSeveralHitNames) {
  ASSERT_NO_FATAL_FAILURE(Open(dir.File("music")));
  Tree().clearSelection();
  Tree().setCurrentIndex({});
  ChooseFromKeyboardMenu(Qt::Key_Menu, Qt::NoModifier, kDownloadBest);
  EXPECT_TRUE(prompts.folderPrompts.empty()) << "the default download directory is set";
  EXPECT_TRUE(prompts.saveRequests.empty()) << "no dialog per file";
  EXPECT_TRUE(prompts.existingFilesAsked.empty());
  EXPECT_TRUE(prompts.messages.empty());
  const QStringList names = {"Marlow Vance - Lights.mp3", "Cy Tern - Two (feat. Moe).mp3",
                             "Marlow Vance - Lights (2).mp3"};
  EXPECT_EQ(RowNames(), names);
  ASSERT_NO_FATAL_FAILURE(WaitForEveryRow());
  for (const QString& name : names) {
    EXPECT_EQ(ReadFile(dir.File("music/" + name.toStdString())).size(), kFileBytes)
        << name.toStdString();
  }
  for (const char* path : {"/a/lights.mp3", "/d/two.mp3", "/e/lights.mp3"}) {
    EXPECT_EQ(TimesRequested(Url(path)), 1u) << path;
  }
  for (const char* path :
       {"/a/live.mp3", "/a/preview.mp3", "/a/original.mp3", "/b/remix.mp3", "/b/clip.mp3",
        "/c/other.mp3", "/d/stream?from=app", "/f/rain.mp3", "/g/dawn-live.mp3"}) {
    EXPECT_FALSE(Requested(Url(path))) << path;
  }
  EXPECT_EQ(ReadFile(dir.File("music/Bo Finch - Rain.mp3")), "had it");

  // Every file is there now: the window's background menu downloads nothing more.
  EXPECT_TRUE(ChooseFromWindowMenu(kDownloadBest).contains(kDownloadBest));
  EXPECT_EQ(RowNames(), names);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(
      prompts.messages[0].text,
      QString::fromUtf8(strings::kBestFilesThere).arg(QString::fromStdString(dir.File("music"))));
}

// The best files are named by the settings' template, each with its own term as {term}, and
// tagged as a download of several hits is; a term whose best link the window downloaded
// before is left out as the mark leaves it, wherever its file went.
TEST_F(BestOfEachTermTest, TheBestFilesTakeTheTemplateWithTheirOwnTermsAndTheirTags) {
  mkdir(homeDir.File("data").c_str(), 0755);
  mkdir(homeDir.File("data/velmora").c_str(), 0755);
  WriteFile(homeDir.File("data/velmora/downloaded.txt"), Url("/d/two.mp3") + "\n");
  ASSERT_NO_FATAL_FAILURE(Open(dir.File("music"), "\r\n", "{term}/{title}", true));
  Tree().clearSelection();
  Tree().setCurrentIndex({});
  ChooseFromKeyboardMenu(Qt::Key_Menu, Qt::NoModifier, kDownloadBest);
  const QStringList names = {"Marlow Vance - Lights/Lights.mp3", "Lights - Marlow Vance/Lights.mp3",
                             "Bo Finch - Rain/Rain.mp3"};
  EXPECT_EQ(RowNames(), names);
  ASSERT_NO_FATAL_FAILURE(WaitForEveryRow());
  for (const QString& name : names) {
    const std::string file = ReadFile(dir.File("music/" + name.toStdString()));
    EXPECT_TRUE(file.starts_with("ID3")) << name.toStdString() << ": its tag in front";
    EXPECT_GT(file.size(), kFileBytes) << name.toStdString() << ": the tag, then the body";
  }
  EXPECT_FALSE(Requested(Url("/d/two.mp3"))) << "its link was downloaded before";
}

// Without a default download directory the folder is asked for once; a selected hit stands
// for its term; a term whose file is in the picked folder is left out.
TEST_F(BestOfEachTermTest, TheFolderIsAskedForOnceWhenNoneIsSetAndTheSelectionChoosesTheTerms) {
  ASSERT_NO_FATAL_FAILURE(Open(""));
  WriteFile(dir.File("picked/Cy Tern - Two (feat. Moe).mp3"), "mine");
  const ResultStore& store = window->Results();
  ASSERT_NO_FATAL_FAILURE(SelectItems(
      {store.HitAt(4, 0), store.TermAt(0), store.TermAt(1), store.HitAt(0, 0), store.TermAt(3)}));
  ChooseFromKeyboardMenu(Qt::Key_F10, Qt::ShiftModifier, "");  // the picker cancelled
  EXPECT_TRUE(prompts.folderPrompts.empty()) << "the menu closed";
  // Cancelled, then picked.
  for (const std::optional<QString>& answer :
       {std::optional<QString>(),
        std::optional<QString>(QString::fromStdString(dir.File("picked")))}) {
    prompts.folderAnswers = {answer};
    const std::size_t asked = prompts.folderPrompts.size();
    ChooseFromKeyboardMenu(Qt::Key_F10, Qt::ShiftModifier, kDownloadBest);
    ASSERT_EQ(prompts.folderPrompts.size(), asked + 1) << "once";
    EXPECT_EQ(prompts.folderPrompts.back(), QString::fromUtf8(strings::kFolderPrompt));
  }
  EXPECT_TRUE(prompts.saveRequests.empty());
  EXPECT_EQ(RowNames(),
            (QStringList{"Marlow Vance - Lights.mp3", "Marlow Vance - Lights (2).mp3"}));
  ASSERT_NO_FATAL_FAILURE(WaitForEveryRow());
  EXPECT_EQ(ReadFile(dir.File("picked/Marlow Vance - Lights.mp3")).size(), kFileBytes);
  EXPECT_EQ(ReadFile(dir.File("picked/Marlow Vance - Lights (2).mp3")).size(), kFileBytes);
  EXPECT_EQ(ReadFile(dir.File("picked/Cy Tern - Two (feat. Moe).mp3")), "mine");
  EXPECT_FALSE(Requested(Url("/d/two.mp3")));
}

// The terms without a best and without a file there, as the list wrote them: a Windows-1252
// list stays Windows-1252, every line ends in CR LF whatever the list's line ends.
TEST_F(BestOfEachTermTest, TheTermsStillWantedAreSavedInTheListsOwnBytesWithCrLf) {
  SettingsValues values = window->CurrentSettings();
  values.downloadDir = dir.File("music");
  OpenMainWindow(values);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  std::string list;
  for (const Song& song : Songs()) list += song.term + "\n";
  list += "Caf\xE9 Tacuba - Ojal\xE1\n";  // Windows-1252
  OpenListText(list);
  AddHits(window->Results(), 8,
          {{200, "Café Tacuba - Ojalá (En Vivo) [Live]", Url("/h/live.mp3")}});
  ASSERT_NO_FATAL_FAILURE(FillHits());
  EXPECT_EQ(ShownTerm(8).data(Qt::ToolTipRole).toString(), "only live, remix or preview versions");

  const std::string saved = dir.File("wanted-out.txt");
  prompts.saveAnswers = {QString::fromStdString(saved)};
  Tree().clearSelection();
  Tree().setCurrentIndex({});
  // Shift+F10, then the entry's letter.
  Tree().setFocus();
  PopupWatch watch([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_W); });
  QTest::keyClick(&Tree(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(watch.Seen());
  QCoreApplication::processEvents();
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].initialName, "wanted.txt");
  EXPECT_EQ(prompts.saveRequests[0].initialDir.toStdString(), dir.path());
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(ReadFile(saved),
            "Ann Petrel - One\r\nZed Quill - Nothing Else\r\nIvo Wren - Song\r\n"
            "Caf\xE9 Tacuba - Ojal\xE1\r\n");
}

TEST_F(BestOfEachTermTest, NothingStillWantedIsAPlainMessageAndNoFile) {
  OpenListText("Marlow Vance - Lights\r\nBo Finch - Rain\r\n");
  AddHits(window->Results(), 0, {{250, "Marlow Vance - Lights", Url("/a/lights.mp3")}});
  AddHits(window->Results(), 1, {{200, "Bo Finch - Rain (Live)", Url("/f/rain.mp3")}});
  SettingsValues values = window->CurrentSettings();
  mkdir(dir.File("music").c_str(), 0755);
  WriteFile(dir.File("music/Bo Finch - Rain (Live).mp3"), "had it");
  Tree().Model()->SetDownloadFolder(dir.File("music"));
  SearchToTheEnd();
  prompts.saveAnswers = {QString::fromStdString(dir.File("wanted-out.txt"))};
  EXPECT_TRUE(ChooseFromWindowMenu(kSaveWanted).contains(kSaveWanted));
  EXPECT_TRUE(prompts.saveRequests.empty());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].kind, MessageKind::Information);
  EXPECT_EQ(prompts.messages[0].text, QString::fromUtf8(strings::kNoTermWanted));
  EXPECT_FALSE(FileExists(dir.File("wanted-out.txt")));
}

// Before a search has reported, neither command is offered.
TEST_F(BestOfEachTermTest, BothCommandsWaitForASearch) {
  OpenListText("Marlow Vance - Lights\r\n");
  const QStringList enabled = ChooseFromWindowMenu("");
  EXPECT_FALSE(enabled.contains(kDownloadBest));
  EXPECT_FALSE(enabled.contains(kSaveWanted));
}

}  // namespace
}  // namespace velmora::testing
