// The list editor: showing, applying and saving the term list.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <filesystem>

#include "app/ListEditorDialog.h"
#include "app/MainWindow.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/PermissionBits.h"

namespace velmora::testing {
namespace {

// Drives the list editor through the main window, then compares what the dialog showed with the
// list text, the terms, the shown path and the file on disk. Edit registers a handler for the
// modal dialog and opens it with OnEditList; the handler changes the text and presses a button,
// and the checks follow once the dialog has closed. File dialogs are answered from the queues in
// prompts, so an answer has to be pushed before the Edit or OnBrowse that uses it. The same object
// records the save requests and messages that the tests check afterwards.
class ListEditorTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    OpenMainWindow();
  }

  // Opens the editor, lets edit work on it, then presses "Apply" (or "Cancel").
  void Edit(const std::function<void(QWidget*)>& edit, bool apply = true) {
    // The handler is registered first because OnEditList returns only after the dialog has closed.
    // That also lets the lambda take edit and apply by reference: both outlive the handler.
    WhenModal(
        [&](QWidget* editor) {
          edit(editor);
          ClickButton(editor, apply ? "applyButton" : "cancelButton");
        },
        "velmora::ListEditorDialog");
    window->OnEditList();
  }

  // Replaces the whole text with lines parted by "\n"; which line ends the list gets is decided on
  // Apply. The tick is set either way, so a call does not depend on its state at opening.
  static void Type(QWidget* editor, const QString& text, bool save) {
    Find<QPlainTextEdit>(editor, "listEdit")->setPlainText(text);
    Find<QCheckBox>(editor, "saveListCheck")->setChecked(save);
  }

  int TermCount() const { return window->Results().TermCount(); }
  bool Enabled(const char* name) const {
    return Find<QPushButton>(window.get(), name)->isEnabled();
  }
};

TEST_F(ListEditorTest, ShowsTheListAndAlwaysOpensWithSaveListUnticked) {
  OpenListText("red sky\r\nblue sea");
  const int terms = TermCount();
  QString shown;
  // Starts as true so that the first check fails if the handler never ran.
  bool tickedAtOpen = true;
  Edit(
      [&](QWidget* editor) {
        shown = Find<QPlainTextEdit>(editor, "listEdit")->toPlainText();
        tickedAtOpen = Find<QCheckBox>(editor, "saveListCheck")->isChecked();
        // Ticked and then cancelled: the second opening must not remember it.
        Find<QCheckBox>(editor, "saveListCheck")->setChecked(true);
        EXPECT_EQ(editor->windowTitle(), "List editor");
      },
      false);
  // The edit box gives each line end back as "\n", while the list text keeps its CR LF, as the
  // check after the second cancel shows.
  EXPECT_EQ(shown, "red sky\nblue sea");
  EXPECT_FALSE(tickedAtOpen);
  Edit(
      [&](QWidget* editor) {
        tickedAtOpen = Find<QCheckBox>(editor, "saveListCheck")->isChecked();
      },
      false);
  EXPECT_FALSE(tickedAtOpen);
  EXPECT_EQ(ListText(), "red sky\r\nblue sea") << "cancel changes nothing";
  EXPECT_EQ(TermCount(), terms);
}

TEST_F(ListEditorTest, ApplyRebuildsTheTermsAndSavesTheTextExactly) {
  const std::string path = dir.File("saved.txt");
  prompts.saveAnswers.push_back(QString::fromStdString(path));
  Edit([](QWidget* editor) { Type(editor, "one\ntwo\n\nthree", true); });

  // The list had no line ends before, so the typed "\n" become CR LF. The blank line stays in the
  // text but makes no term: four lines, three terms.
  EXPECT_EQ(ListText(), "one\r\ntwo\r\n\r\nthree");
  EXPECT_EQ(TermCount(), 3);
  EXPECT_EQ(ReadFile(path), "one\r\ntwo\r\n\r\nthree") << "no line end is added";
  EXPECT_EQ(ShownListPath(), path);
  EXPECT_TRUE(Enabled("searchButton"));
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].filter, "Text file (*.txt)");
  EXPECT_EQ(prompts.saveRequests[0].defaultExtension, "txt");
  // No list has a path yet, so no name is proposed and the dialog opens in the window's start
  // folder.
  EXPECT_EQ(prompts.saveRequests[0].initialName, "");
  EXPECT_EQ(prompts.saveRequests[0].initialDir.toStdString(), window->StartDir());

  // The saved file, opened again, gives the same terms.
  prompts.openAnswers.push_back(QString::fromStdString(path));
  window->OnBrowse();
  EXPECT_EQ(TermCount(), 3);
}

TEST_F(ListEditorTest, SaveListOpensInTheListsFolder) {
  std::filesystem::create_directory(dir.File("lists"));
  WriteFile(dir.File("lists/open.txt"), "open\r\n");
  prompts.openAnswers.push_back(QString::fromStdString(dir.File("lists/open.txt")));
  window->OnBrowse();
  // An empty answer is a cancelled save dialog. The request is recorded all the same, and its
  // folder is all this test needs.
  prompts.saveAnswers.push_back(std::nullopt);
  Edit([](QWidget* editor) { Type(editor, "edited", true); });
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].initialDir.toStdString(), dir.File("lists"));
}

TEST_F(ListEditorTest, ACancelledOrFailedSaveStillAppliesTheList) {
  // Sets a list without opening a file, so the path label stays empty and a path appearing later
  // could only come from a save.
  window->RebuildTermItems("old\r\n");
  prompts.saveAnswers.push_back(std::nullopt);
  Edit([](QWidget* editor) { Type(editor, "new", true); });
  EXPECT_EQ(ListText(), "new");
  EXPECT_EQ(TermCount(), 1);
  EXPECT_EQ(ShownListPath(), "");
  // Cancelling is the user's choice and no failure, so nothing is reported.
  EXPECT_TRUE(prompts.messages.empty());

  // The parent folder does not exist, so the file cannot be created whatever the user's rights
  // are.
  const std::string unwritable = dir.File("missing-folder/list.txt");
  prompts.saveAnswers.push_back(QString::fromStdString(unwritable));
  Edit([](QWidget* editor) { Type(editor, "newer", true); });
  EXPECT_EQ(ListText(), "newer");
  EXPECT_EQ(ShownListPath(), "") << "the label keeps its path";
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(unwritable)));
  EXPECT_TRUE(prompts.messages[0].text.contains("No such file or directory"));
}

TEST_F(ListEditorTest, AFailedSaveLeavesTheOldFileWhole) {
  const std::string path = dir.File("keep.txt");
  WriteFile(path, "precious\r\n");
  // A directory that refuses the temporary file, holding a file that refuses the rewrite in
  // place, makes the save fail.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Mode 0500 still lets files in the directory be listed and opened, but none be created, renamed
  // or removed.
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  prompts.saveAnswers.push_back(QString::fromStdString(path));
  {
    // Root normally writes whatever the mode bits say, and the save would then succeed, so the
    // test is skipped unless the bits bind. The block ends the guard's life before the directory's
    // mode is put back.
    PermissionBitsApply bits;
    if (!bits.Active()) GTEST_SKIP() << "cannot make permission bits bind this thread";
    Edit([](QWidget* editor) { Type(editor, "replacement", true); });
  }
  // Removing files needs write permission on their directory, so it is given back.
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(ReadFile(path), "precious\r\n");
  EXPECT_EQ(prompts.messages.size(), 1u);
}

// The directory would let a new file replace it, but the list itself is read-only.
TEST_F(ListEditorTest, AReadOnlyListSurvivesSaveListWithTheReason) {
  // Opening another list first gives the label a path, so the last checks can tell a label left
  // alone from one changed by the failed save.
  const std::string shownPath = dir.File("shown.txt");
  WriteFile(shownPath, "shown\r\n");
  prompts.openAnswers.push_back(QString::fromStdString(shownPath));
  window->OnBrowse();
  const std::string readOnly = dir.File("read-only.txt");
  WriteFile(readOnly, "precious\r\n");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);

  prompts.saveAnswers.push_back(QString::fromStdString(readOnly));
  {
    PermissionBitsApply bits;
    if (!bits.Active()) GTEST_SKIP() << "cannot make permission bits bind this thread";
    Edit([](QWidget* editor) { Type(editor, "replacement", true); });
  }
  EXPECT_EQ(ReadFile(readOnly), "precious\r\n");
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(readOnly)));
  EXPECT_TRUE(prompts.messages[0].text.contains("Permission denied"))
      << prompts.messages[0].text.toStdString();
  EXPECT_EQ(ShownListPath(), shownPath);
  EXPECT_EQ(ListText(), "replacement") << "the list is applied all the same";
}

TEST_F(ListEditorTest, SavingThroughASymbolicLinkKeepsTheLink) {
  std::filesystem::create_directory(dir.File("lists"));
  WriteFile(dir.File("lists/real.txt"), "old\r\n");
  // The target is relative and resolves from the link's own folder, so it names lists/real.txt
  // under the test directory.
  ASSERT_EQ(symlink("lists/real.txt", dir.File("link.txt").c_str()), 0);
  prompts.saveAnswers.push_back(QString::fromStdString(dir.File("link.txt")));
  Edit([](QWidget* editor) { Type(editor, "new\nlist", true); });
  // Renaming a new file onto the chosen path would put a plain file in the link's place and leave
  // real.txt with its old text. Both checks together rule that out.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.txt")));
  EXPECT_EQ(ReadFile(dir.File("lists/real.txt")), "new\r\nlist");
  EXPECT_EQ(ShownListPath(), dir.File("link.txt"));
}

// The edit box cannot show line ends, code pages or some characters as the list holds them;
// an Apply that changes nothing must not change the list either, nor what "Save list" writes.
TEST_F(ListEditorTest, AnUnchangedApplyLeavesTheListByteForByte) {
  // Each entry holds something the edit box would not give back as it was: LF or CR alone, bytes
  // that are not UTF-8, a no-break space, a line separator, UTF-8 mixed with a stray byte, or a
  // NUL. The NUL entry passes its length, 8, because a plain literal would end after "nul".
  const std::string lists[] = {
      "one\ntwo\nthree",
      "a\rb\r",
      "Caf\xE9\r\n\x81\x8D\r\n",
      "no\xC2\xA0"
      "break\r\n",
      "line\xE2\x80\xA8separator",
      "Caf\xC3\xA9\r\nCaf\xE9",
      std::string("nul\0byte", 8),
      "ends in CR LF\r\n",
  };
  for (const std::string& list : lists) {
    OpenListText(list);
    prompts.saveAnswers.push_back(QString::fromStdString(dir.File("saved.txt")));
    // Only the tick changes; the text is left untouched, so Apply has to keep the list's bytes
    // rather than rebuild them from the box.
    Edit([](QWidget* editor) { Find<QCheckBox>(editor, "saveListCheck")->setChecked(true); });
    EXPECT_EQ(ListText(), list);
    EXPECT_EQ(ReadFile(dir.File("saved.txt")), list);
  }
}

// A list keeps its own line ends through an edit: one written on Linux stays LF, one written
// on Windows CR LF; a list without any (a new one) gets CR LF.
TEST_F(ListEditorTest, AnEditedListKeepsItsOwnLineEnds) {
  struct Case {
    std::string list;
    std::string edited;  // the list with a line "three" added at its end
    std::vector<std::string> terms;
  };
  // The first line end found sets the style for the whole edited list: in "one\ntwo\r\n" it is LF,
  // so the CR LF after "two" becomes LF too. "one" has none and gets CR LF.
  const Case cases[] = {
      {"one\ntwo\n", "one\ntwo\nthree", {"one", "two", "three"}},
      {"one\r\ntwo\r\n", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"one\rtwo\r", "one\rtwo\rthree", {"one", "two", "three"}},
      {"one\ntwo\r\n", "one\ntwo\nthree", {"one", "two", "three"}},  // the first one
      {"one", "one\r\nthree", {"one", "three"}},
  };
  for (const Case& c : cases) {
    // PrintToString writes the line ends as escapes, so a failure shows which case it was.
    SCOPED_TRACE(::testing::PrintToString(c.list));
    OpenListText(c.list);
    const std::string path = dir.File("saved.txt");
    prompts.saveAnswers.push_back(QString::fromStdString(path));
    Edit([](QWidget* editor) {
      auto* edit = Find<QPlainTextEdit>(editor, "listEdit");
      edit->moveCursor(QTextCursor::End);
      // Lists with a final line end already put the cursor on an empty last line. Only "one" needs
      // a break first, or the result would be "onethree".
      if (!edit->toPlainText().endsWith('\n')) edit->insertPlainText("\n");
      edit->insertPlainText("three");
      Find<QCheckBox>(editor, "saveListCheck")->setChecked(true);
    });
    EXPECT_EQ(ListText(), c.edited);
    EXPECT_EQ(ReadFile(path), c.edited);
    EXPECT_EQ(TermLabels(), c.terms);
  }
}

TEST_F(ListEditorTest, AWindows1252ListIsShownAsSuchAndKeepsItsCodePage) {
  const std::string path = dir.File("windows.txt");
  // These bytes are not valid UTF-8, so the list is read as Windows-1252: 0xE9 is an e with an
  // acute accent, 0x93 and 0x94 are curly quotes.
  WriteFile(path, "Caf\xE9\r\n\x93Quoted\x94\r\n");
  prompts.openAnswers.push_back(QString::fromStdString(path));
  window->OnBrowse();
  const ResultsTree& tree = window->Tree();
  ASSERT_EQ(tree.model()->rowCount(), 2);
  EXPECT_EQ(tree.model()->index(0, 0).data().toString(), QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_EQ(tree.model()->index(1, 0).data().toString(),
            QString::fromUtf8("\xE2\x80\x9CQuoted\xE2\x80\x9D"));
  // The queries send the list's own bytes.
  EXPECT_EQ(TermLabels()[0], "Caf\xE9");
  // A relabelled term reads as its list does; hit titles come from the pages as UTF-8.
  ResultStore& results = window->Results();
  // The label is in the list's bytes and the title in UTF-8, so decoding both the same way would
  // garble one of them.
  ASSERT_TRUE(results.AddEngineResults(results.TermAt(0),
                                       {SearchResult{200, "Caf\xC3\xA9.mp3", "http://h/a.mp3"}},
                                       "Caf\xE9 (1/2)"));
  EXPECT_EQ(tree.model()->index(0, 0).data().toString(), QString::fromUtf8("Caf\xC3\xA9 (1/2)"));
  EXPECT_EQ(tree.model()->index(0, 0, tree.model()->index(0, 0)).data().toString(),
            QString::fromUtf8("Caf\xC3\xA9.mp3"));

  QString shown;
  Edit([&](QWidget* editor) {
    auto* edit = Find<QPlainTextEdit>(editor, "listEdit");
    shown = edit->toPlainText();
    edit->moveCursor(QTextCursor::End);
    // Windows-1252 has this letter, as 0xE8, so the list can stay in its code page. The list ended
    // in CR LF, so the text becomes a third line.
    edit->insertPlainText(QString::fromUtf8("Cr\xC3\xA8me"));
  });
  EXPECT_EQ(shown, QString::fromUtf8("Caf\xC3\xA9\n\xE2\x80\x9CQuoted\xE2\x80\x9D\n"));
  EXPECT_EQ(ListText(), "Caf\xE9\r\n\x93Quoted\x94\r\nCr\xE8me");
  EXPECT_EQ(tree.model()->index(2, 0).data().toString(), QString::fromUtf8("Cr\xC3\xA8me"));

  // A character the code page lacks sends the whole list to UTF-8.
  Edit([&](QWidget* editor) {
    // The check mark has no Windows-1252 byte. Every line is therefore encoded anew, and the first
    // term goes from 0xE9 to 0xC3 0xA9 while its row reads the same.
    Find<QPlainTextEdit>(editor, "listEdit")->appendPlainText(QString::fromUtf8("\xE2\x9C\x93"));
  });
  EXPECT_EQ(ListText(),
            "Caf\xC3\xA9\r\n\xE2\x80\x9CQuoted\xE2\x80\x9D\r\nCr\xC3\xA8me\r\n\xE2\x9C\x93");
  EXPECT_EQ(tree.model()->index(0, 0).data().toString(), QString::fromUtf8("Caf\xC3\xA9"));
}

TEST_F(ListEditorTest, AUtf8ListStaysUtf8AndKeepsItsSpecialCharactersWhenEdited) {
  // The literal is split because a hex escape takes every hex digit after it: the "b" of "break"
  // would join 0xA0.
  OpenListText(
      "Caf\xC3\xA9 no\xC2\xA0"
      "break\r\n");
  Edit([](QWidget* editor) {
    // appendPlainText starts a new paragraph after the empty last line, hence the blank line in
    // the result. toPlainText turns a no-break space into a plain one, so the list's own must be
    // kept by other means.
    Find<QPlainTextEdit>(editor, "listEdit")->appendPlainText(QString::fromUtf8("Cr\xC3\xA8me"));
  });
  EXPECT_EQ(ListText(),
            "Caf\xC3\xA9 no\xC2\xA0"
            "break\r\n\r\nCr\xC3\xA8me");
  EXPECT_EQ(window->Tree().model()->index(0, 0).data().toString(),
            QString::fromUtf8("Caf\xC3\xA9 no\xC2\xA0"
                              "break"));
}

TEST_F(ListEditorTest, ApplyingAnEmptyListLeavesSearchAsItWas) {
  Edit([](QWidget* editor) { Type(editor, "", false); });
  EXPECT_FALSE(Enabled("searchButton"));

  Edit([](QWidget* editor) { Type(editor, "a", false); });
  EXPECT_TRUE(Enabled("searchButton"));
  SearchToTheEnd();
  // Search was already off after the run, and applying an empty list must not turn it on, unlike
  // the "a" applied before.
  Edit([](QWidget* editor) { Type(editor, "", false); });
  EXPECT_FALSE(Enabled("searchButton")) << "disabled after a search";
  EXPECT_FALSE(Enabled("exportButton"));
  EXPECT_EQ(TermCount(), 0);
}

TEST_F(ListEditorTest, EnterStartsANewLineAndEscapeCancels) {
  Edit([](QWidget* editor) { Type(editor, "unchanged", false); });
  bool stillOpen = false;
  // Registered directly rather than through Edit, which would press a button, as here Escape has
  // to close the dialog.
  WhenModal(
      [&](QWidget* editor) {
        auto* edit = Find<QPlainTextEdit>(editor, "listEdit");
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "next");
        // Noted before Escape is sent, to show that Return went into the text and pressed no
        // button.
        stillOpen = editor->isVisible();
        EXPECT_EQ(edit->toPlainText(), "unchanged\nnext");
        QTest::keyClick(edit, Qt::Key_Escape);
      },
      "velmora::ListEditorDialog");
  window->OnEditList();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(ListText(), "unchanged");
}

TEST_F(ListEditorTest, KeepsItsMinimumSizeAndAnchorsItsControls) {
  // Built on its own and shown without being modal, so the test can resize it freely.
  ListEditorDialog editor;
  editor.setMinimumSize(QSize(256, 128));
  editor.show();
  // The positions are read only once the window is exposed, when its layout is settled.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  const char* names[] = {"listEdit", "saveListCheck", "applyButton", "cancelButton"};
  std::map<std::string, QRect> before;
  for (const char* name : names) before[name] = Find<QWidget>(&editor, name)->geometry();

  editor.resize(editor.size() + QSize(100, 50));
  auto at = [&](const char* name) { return Find<QWidget>(&editor, name)->geometry(); };
  // With 100 px more width and 50 px more height the edit box keeps its top left corner and takes
  // all the growth; the tick box only moves down, and the buttons move right and down.
  EXPECT_EQ(at("listEdit"), before["listEdit"].adjusted(0, 0, 100, 50));
  EXPECT_EQ(at("saveListCheck"), before["saveListCheck"].translated(0, 50));
  EXPECT_EQ(at("applyButton"), before["applyButton"].translated(100, 50));
  EXPECT_EQ(at("cancelButton"), before["cancelButton"].translated(100, 50));

  // A request for 10 by 10 is held at the minimum of 256 by 128.
  editor.resize(10, 10);
  EXPECT_GE(editor.width(), 256);
  EXPECT_GE(editor.height(), 128);
}

}  // namespace
}  // namespace velmora::testing
