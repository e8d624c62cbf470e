// "Download" on several hits, from the results tree's real menu: one folder asked for, one row
// per hit, the one question about files already there, and the mark of each hit whose file
// has arrived.
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/MainWindow.h"
#include "app/ResultsCommands.h"
#include "downloads/DownloadCommand.h"
#include "downloads/TransfersTestSupport.h"
#include "engines/EngineIndex.h"
#include "resources/Strings.h"
#include "search/ResultsTree.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

class MultiDownloadTest : public TransfersTest {
 protected:
  void SetUp() override {
    TransfersTest::SetUp();
    ASSERT_EQ(mkdir(dir.File("music").c_str(), 0755), 0);
    SettingsValues values = window->CurrentSettings();
    values.downloadDir = dir.File("music");
    values.writeTags = false;  // the files as the server sent them
    OpenMainWindow(values);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    OpenListText("Marlow Vance\r\n");
    AddHits(window->Results(), 0,
            {{245, "Lights", Url("/a/lights.mp3"), 0},
             {100, "Tide.mp3", Url("/b/tide.mp3"), 1},
             {90, "Lights", Url("/c/lights-again.mp3"), 2}});
    window->Tree().expandAll();
    SearchToTheEnd();  // its requests go to the server too, and find nothing
    QCoreApplication::processEvents();
  }

  ResultsTree& Tree() const { return window->Tree(); }
  TreeItem Hit(int row) const { return window->Results().HitAt(0, row); }

  // Selects the hits and chooses "Download" from the menu of the first.
  void DownloadFromMenu(std::initializer_list<int> rows) {
    // The list must hold at least one row, because its first element is read here.
    Tree().Select(Hit(*rows.begin()));
    for (int row : rows) {
      // A Ctrl+click toggles, so clicking the first hit again would deselect it.
      if (row == *rows.begin()) continue;
      QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                        Tree().LabelRect(Hit(row)).center());
    }
    // Set up before the menu opens, as the call that opens it may not return until the menu is
    // closed.
    PopupWatch watch([](QMenu* menu) { ChooseOrClose(*menu, "Download"); });
    const QPoint at = Tree().LabelRect(Hit(*rows.begin())).center();
    CommandsOf(*window).OnRclickResultsTree(at, Tree().viewport()->mapToGlobal(at));
    EXPECT_TRUE(watch.Seen());
    Watch(qobject_cast<TransfersWindow*>(window->TransfersWindow()));
  }

  TransfersWindow* Transfers() const {
    return qobject_cast<TransfersWindow*>(window->TransfersWindow());
  }

  // The names of the transfers window's rows, in order.
  QStringList RowNames() const {
    QStringList names;
    const TransfersWindow* transfers = Transfers();
    // No transfers window counts as no rows, so a cancelled download compares equal to an empty
    // list.
    if (!transfers) return names;
    const QAbstractItemModel* model = Find<QTreeView>(transfers, "transferList")->model();
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->index(row, 0).data().toString();
    return names;
  }

  // The mark is the icon of the hit's first column. The row is the one shown, which matches the
  // store's row as long as nothing is sorted or filtered.
  bool Marked(int row) const {
    const QModelIndex term = Tree().model()->index(0, 0);
    return !Tree().model()->index(row, 0, term).data(Qt::DecorationRole).isNull();
  }
};

// The same title twice: the second file is numbered, as nothing of the first may be lost.
TEST_F(MultiDownloadTest, OneFolderIsAskedForAndEachHitGetsARowAndItsMarkWhenItArrives) {
  prompts.folderAnswers = {QString::fromStdString(dir.File("music"))};
  EXPECT_FALSE(Marked(0));
  DownloadFromMenu({0, 1, 2});
  ASSERT_EQ(prompts.folderPrompts.size(), 1u);
  EXPECT_EQ(prompts.folderPrompts[0], QString::fromUtf8(strings::kFolderPrompt));
  EXPECT_EQ(prompts.folderStartDirs[0].toStdString(), dir.File("music"));
  EXPECT_TRUE(prompts.saveRequests.empty()) << "no save dialog per file";
  EXPECT_TRUE(prompts.existingFilesAsked.empty()) << "nothing was there";
  EXPECT_EQ(RowNames(), (QStringList{"Lights.mp3", "Tide.mp3", "Lights (2).mp3"}));
  for (int row = 0; row < 3; ++row) ASSERT_TRUE(WaitForStatus(Transfers(), row, "finished"));
  // Handles events still pending after the last transfer, so that the marks are up to date when
  // they are read.
  QCoreApplication::processEvents();
  for (const char* name : {"Lights.mp3", "Tide.mp3", "Lights (2).mp3"}) {
    EXPECT_EQ(ReadFile(dir.File(std::string("music/") + name)).size(), kFileBytes) << name;
  }
  EXPECT_TRUE(Marked(0)) << "Lights.mp3 arrived";
  EXPECT_TRUE(Marked(1));
  EXPECT_TRUE(Marked(2)) << "its proposed name is there too";
}

// One file, one name: a service's Ogg hit whose link says nothing of its type is proposed by
// "Download", saved by a download of several hits and marked as "Ann - One.ogg" alike; a
// title's ".wav" on an MP3 link gives way to the link's ".mp3".
TEST_F(MultiDownloadTest, AHitsFileHasOneNameProposedSavedAndMarked) {
  AddHits(window->Results(), 0,
          {{.lengthSec = 200,
            .title = "Ann - One",
            .url = Url("/d/get?id=1"),
            .engine = BlogPlaylists + 1,
            .fileType = "ogg"},
           {200, "Birds and Nature.wav", Url("/e/birds-hq.mp3"), BlogPlaylists + 1}});
  Tree().expandAll();
  QCoreApplication::processEvents();
  DownloadFromMenu({3});  // the save dialog cancelled
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].initialName, "Ann - One.ogg");

  prompts.folderAnswers = {QString::fromStdString(dir.File("music"))};
  DownloadFromMenu({3, 4});
  EXPECT_EQ(RowNames(), (QStringList{"Ann - One.ogg", "Birds and Nature.mp3"}));
  for (int row = 0; row < 2; ++row) ASSERT_TRUE(WaitForStatus(Transfers(), row, "finished"));
  QCoreApplication::processEvents();
  EXPECT_EQ(ReadFile(dir.File("music/Ann - One.ogg")).size(), kFileBytes);
  EXPECT_EQ(ReadFile(dir.File("music/Birds and Nature.mp3")).size(), kFileBytes);
  EXPECT_TRUE(Marked(3)) << "the mark looks for the name the file got";
  EXPECT_TRUE(Marked(4));
  EXPECT_FALSE(Marked(0));
}

TEST_F(MultiDownloadTest, FilesAlreadyThereAreAskedAboutOnceReplacedSkippedOrCancelled) {
  struct Case {
    ExistingFilesAnswer answer;
    QStringList rows;
  };
  const Case cases[] = {
      {ExistingFilesAnswer::Cancel, {}},
      {ExistingFilesAnswer::Skip, {"Lights.mp3"}},
      {ExistingFilesAnswer::Replace, {"Lights.mp3", "Tide.mp3", "Lights (2).mp3"}},
  };
  WriteFile(dir.File("music/Tide.mp3"), "mine");
  WriteFile(dir.File("music/Lights (2).mp3"), "mine too");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    prompts.existingFilesAsked.clear();
    prompts.folderAnswers = {QString::fromStdString(dir.File("music"))};
    prompts.existingFilesAnswers = {c.answer};
    DownloadFromMenu({0, 1, 2});
    ASSERT_EQ(prompts.existingFilesAsked.size(), 1u);
    EXPECT_EQ(prompts.existingFilesAsked[0], (QStringList{"Tide.mp3", "Lights (2).mp3"}));
    EXPECT_EQ(RowNames(), c.rows);
    for (int row = 0; row < c.rows.size(); ++row) {
      ASSERT_TRUE(WaitForStatus(Transfers(), row, "finished"));
    }
    if (Transfers()) Find<QPushButton>(Transfers(), "cleanUpButton")->click();
    std::remove(dir.File("music/Lights.mp3").c_str());
  }
  EXPECT_EQ(ReadFile(dir.File("music/Tide.mp3")).size(), kFileBytes) << "replaced at last";
}

// A folder at a file's name (or a link to one) is no file to replace: the download cannot be
// placed there, and the user is told so ("Is a directory") rather than asked; the question
// about files already there names real files alone, and is not asked when there are none.
TEST_F(MultiDownloadTest, AFolderAtAFilesNameIsToldAsAFailureAndNeverOfferedForReplacing) {
  ASSERT_EQ(mkdir(dir.File("music/Tide.mp3").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<QStringList> asked;  // what the question about files already there listed
    QStringList told;                // the names the failure names
    QStringList rows;
  };
  const Case cases[] = {
      {"a folder alone", [] {}, {}, {"Tide.mp3"}, {"Lights.mp3", "Lights (2).mp3"}},
      {"a folder, a link to one and a file",
       [this] {
         ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("music/Lights.mp3").c_str()), 0);
         WriteFile(dir.File("music/Lights (2).mp3"), "mine");
       },
       {{"Lights (2).mp3"}},
       {"Lights.mp3", "Tide.mp3"},
       {"Lights (2).mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    prompts.messages.clear();
    prompts.existingFilesAsked.clear();
    prompts.folderAnswers = {QString::fromStdString(dir.File("music"))};
    prompts.existingFilesAnswers = {ExistingFilesAnswer::Replace};
    DownloadFromMenu({0, 1, 2});
    EXPECT_EQ(prompts.existingFilesAsked, c.asked);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    const QString text = prompts.messages[0].text;
    EXPECT_TRUE(text.contains(QString::fromStdString(dir.File("music")))) << text.toStdString();
    for (const QString& name : c.told) {
      EXPECT_TRUE(text.contains(name + ": Is a directory")) << text.toStdString();
    }
    EXPECT_EQ(text.count("Is a directory"), c.told.size()) << text.toStdString();
    EXPECT_EQ(RowNames(), c.rows);
    for (int row = 0; row < c.rows.size(); ++row) {
      ASSERT_TRUE(WaitForStatus(Transfers(), row, "finished"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("music/Tide.mp3")));
    for (const QString& row : c.rows) {
      const std::string file = dir.File("music/" + row.toStdString());
      EXPECT_EQ(ReadFile(file).size(), kFileBytes) << file;
      std::filesystem::remove(file);
    }
    Find<QPushButton>(Transfers(), "cleanUpButton")->click();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("music/Lights.mp3")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("elsewhere"))) << "nothing written through it";
}

TEST_F(MultiDownloadTest, ACancelledPickerDownloadsNothingAndOneHitKeepsItsSaveDialog) {
  // No folder answer is queued, which counts as cancelling.
  DownloadFromMenu({0, 2});  // the picker cancelled
  EXPECT_EQ(prompts.folderPrompts.size(), 1u);
  EXPECT_EQ(window->TransfersWindow(), nullptr);
  DownloadFromMenu({1});  // the save dialog cancelled
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].initialName, "Tide.mp3");
  // Still 1, from the first call: a single hit goes to the save dialog without asking for a
  // folder.
  EXPECT_EQ(prompts.folderPrompts.size(), 1u);
}

// The real question: its three buttons, and Esc.
TEST_F(MultiDownloadTest, TheRealQuestionAnswersReplaceSkipCancelAndEsc) {
  // Takes the recorder away so that Prompts() shows the real message box.
  SetPrompts(nullptr);
  struct Case {
    std::function<void(QWidget*)> answer;
    ExistingFilesAnswer expected;
  };
  const Case cases[] = {
      {[](QWidget* box) { ClickButton(box, "replaceButton"); }, ExistingFilesAnswer::Replace},
      {[](QWidget* box) { ClickButton(box, "skipButton"); }, ExistingFilesAnswer::Skip},
      {[](QWidget* box) { ClickButton(box, "cancelButton"); }, ExistingFilesAnswer::Cancel},
      {[](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, ExistingFilesAnswer::Cancel},
  };
  for (const Case& c : cases) {
    QStringList texts;
    // Registered first, because the question below blocks until it is answered. The button texts
    // are collected before the answer closes the box.
    WhenModal(
        [&](QWidget* box) {
          for (auto* button : box->findChildren<QPushButton*>()) texts << button->text();
          c.answer(box);
        },
        "QMessageBox");
    EXPECT_EQ(Prompts().AskExistingFiles(window.get(), "/music", {"a.mp3", "b.mp3"}), c.expected);
    EXPECT_TRUE(texts.contains("Replace") && texts.contains("Skip") && texts.contains("Cancel"))
        << texts.join(',').toStdString();
  }
  // Puts the fixture's recorder back. The checks above are EXPECTs, so a failed one does not skip
  // this line.
  SetPrompts(&prompts);
}

// A hit whose artist allows no download is left out of a download of several hits, and one
// message names it before the folder is asked for; when it is the only hit left, nothing is
// asked at all.
TEST_F(MultiDownloadTest, AStreamOnlyHitIsLeftOutAndTheMessageNamesIt) {
  AddHits(window->Results(), 0,
          {{.lengthSec = 233,
            .title = "Band - Stream",
            .url = Url("/s/stream?trackid=7&from=app-demo"),
            .streamOnly = true}});
  Tree().expandAll();
  prompts.folderAnswers = {QString::fromStdString(dir.File("music"))};
  DownloadFromMenu({1, 3});
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].kind, MessageKind::Information);
  EXPECT_EQ(prompts.messages[0].text,
            "These tracks are not downloaded: their artists allow no download.\nBand - Stream");
  EXPECT_EQ(prompts.folderPrompts.size(), 1u);
  EXPECT_EQ(RowNames(), QStringList{"Tide.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("music/Band - Stream.mp3")));

  // The command itself refuses it alone, as it would a selection of it alone.
  MainWindow* main = window.get();
  const DownloadPlace place{main, dir.File("music"),
                            [main] { return main->TransfersForDownload(); }};
  const SearchResult stream = window->Results().GetRecord(Hit(3)).value();
  OnDownloadMany(place, {stream});
  OnDownload(place, stream);
  EXPECT_EQ(prompts.messages.size(), 3u);
  EXPECT_EQ(prompts.folderPrompts.size(), 1u) << "no folder asked for a stream-only hit";
  EXPECT_TRUE(prompts.saveRequests.empty()) << "no save dialog for it";
  EXPECT_EQ(RowNames(), QStringList{"Tide.mp3"});
}

}  // namespace
}  // namespace velmora::testing
