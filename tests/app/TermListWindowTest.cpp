// Opening a term list with "Browse...": the tree's term items, the label, and bad files.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <filesystem>

#include "app/MainWindow.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/StoreRows.h"
#include "ui/DialogPrompts.h"
#include "ui/TextBridge.h"

namespace velmora::testing {
namespace {

class TermListTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    OpenMainWindow();
  }

  // Writes the bytes to a file in the test's folder and opens it through the scripted dialog. The
  // answer has to be queued before OnBrowse, which asks for it at once. A name with a folder in it
  // needs that folder to exist already. The returned path is what the label is compared with.
  std::string Browse(const std::string& bytes, const char* name = "list.txt") {
    const std::string path = dir.File(name);
    WriteFile(path, bytes);
    prompts.openAnswers.push_back(QString::fromStdString(path));
    window->OnBrowse();
    return path;
  }

  bool SearchEnabled() const {
    return Find<QPushButton>(window.get(), "searchButton")->isEnabled();
  }
};

TEST_F(TermListTest, EveryNonEmptyLineBecomesATermInFileOrder) {
  struct Case {
    std::string file;
    std::vector<std::string> terms;
  };
  // CR LF, LF and a lone CR each end a line, also mixed in one file, and the last line needs no
  // ending. Only lines without a single character are dropped: three spaces stay a term, and a
  // repeated line gives two terms.
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\n\r\n\r\nb", {"a", "b"}},
      {"   \r\n", {"   "}},
      {"one\ntwo\nthree", {"one", "two", "three"}},
      {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"a\rxb", {"a", "xb"}},
      {"a\r", {"a"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r", {"a"}},
      {"dup\r\ndup\r\n", {"dup", "dup"}},
  };
  // One window opens all the files in turn, so a row also fails if terms of the previous list are
  // left over.
  for (const Case& c : cases) {
    const std::string path = Browse(c.file);
    EXPECT_EQ(TermLabels(), c.terms);
    EXPECT_EQ(ListText(), c.file) << "the list text is kept exactly as read";
    EXPECT_EQ(ShownListPath(), path);
    EXPECT_TRUE(SearchEnabled());
  }
  EXPECT_EQ(prompts.openRequests.back().filter, "Text Files (*.txt)");
  EXPECT_EQ(prompts.openRequests.back().defaultExtension, "");
}

// The CR LF that ends the last line must not leave a term of its own behind a lone CR.
TEST_F(TermListTest, RebuildingFromLoneCrEndingsGivesOnlyTheirLines) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a\r", {"a"}},
      {"a\rb\r", {"a", "b"}},
      {"\r", {}},
      {"a\r\r", {"a"}},
  };
  for (const auto& [text, terms] : cases) {
    // The text goes in directly, without a file or dialog. "\r" holds nothing but an empty line
    // and so gives no term at all.
    window->RebuildTermItems(text);
    EXPECT_EQ(TermLabels(), terms) << ::testing::PrintToString(text);
  }
}

TEST_F(TermListTest, OpeningAListRemovesEveryHitAndResetsTheProgressBar) {
  Browse("first\r\n");
  // The reference is taken before the second list is opened and read afterwards, so opening a list
  // has to refill this store, not replace it.
  ResultStore& tree = window->Results();
  AddHits(tree, 0, {SearchResult{200, "song.mp3", "http://h/song.mp3"}});
  auto* progress = Find<QProgressBar>(window.get(), "progressBar");
  SearchToTheEnd();
  // Without this step the later check for 0 would prove nothing, as the bar might never have
  // moved.
  ASSERT_GT(progress->value(), 0) << "the run stepped the bar";

  Browse("second\r\nthird\r\n");
  // The rows hold the two new terms and nothing else, so the hit went together with the term it
  // belonged to.
  EXPECT_EQ(StoreRows(tree), (std::vector<std::string>{"second", "third"}));
  EXPECT_EQ(progress->value(), 0);
  EXPECT_FALSE(Find<QPushButton>(window.get(), "exportButton")->isEnabled());
}

// Without a list the dialog opens in the start directory, afterwards in the list's folder;
// a list whose folder is gone sends it back to the start directory.
TEST_F(TermListTest, TheDialogOpensInTheListsFolderElseInTheStartDirectory) {
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("lists")));
  // An absent answer stands for a cancelled dialog. The request is still recorded, which lets the
  // test see the folder without opening a list.
  prompts.openAnswers = {std::nullopt};
  window->OnBrowse();
  Browse("a\r\n", "lists/first.txt");
  prompts.openAnswers = {std::nullopt};
  window->OnBrowse();
  // Renaming the folder leaves the window with a list path whose folder no longer exists.
  std::filesystem::rename(dir.File("lists"), dir.File("moved"));
  prompts.openAnswers = {std::nullopt};
  window->OnBrowse();

  ASSERT_EQ(prompts.openRequests.size(), 4u);
  EXPECT_EQ(prompts.openRequests[0].initialDir.toStdString(), dir.path());
  EXPECT_EQ(prompts.openRequests[0].initialDir.toStdString(), window->StartDir());
  // The second request still names the start directory: the dialog opens before its answer,
  // lists/first.txt, is known. Only the third can show the list's folder.
  EXPECT_EQ(prompts.openRequests[1].initialDir.toStdString(), dir.path());
  EXPECT_EQ(prompts.openRequests[2].initialDir.toStdString(), dir.File("lists"));
  EXPECT_EQ(prompts.openRequests[3].initialDir.toStdString(), dir.path());
}

// The real file dialogs; message boxes are still recorded.
class RealFileDialogs : public ScriptedPrompts {
 public:
  // Forwards to the real dialog, so the answers queued in openAnswers play no part here.
  std::optional<QString> OpenFile(QWidget* owner, const FileDialogRequest& request) override {
    return real_.OpenFile(owner, request);
  }
  std::optional<QString> PickFolder(QWidget* owner, const QString& prompt,
                                    const QString& startDir) override {
    return real_.PickFolder(owner, prompt, startDir);
  }

 private:
  DialogPrompts real_;
};

// The user's way: the real dialog, a name typed into it. Another dialog that visited another
// folder first must not decide where the name is looked for.
TEST_F(TermListTest, ANameTypedIntoTheRealDialogIsTheStartDirectorysFile) {
  WriteFile(dir.File("typed.txt"), "typed term\r\n");
  RealFileDialogs dialogs;
  SetPrompts(&dialogs);
  // The handler is set up before the call that opens the dialog, because a modal dialog does not
  // return until something closes it.
  WhenModal([](QWidget* picker) { static_cast<QDialog*>(picker)->accept(); }, "QFileDialog");
  Prompts().PickFolder(window.get(), "elsewhere", "/");
  WhenModal(
      [](QWidget* dialog) {
        // "fileNameEdit" is the object name Qt gives the name field of its own file dialog; a
        // native dialog of the platform has no such widget.
        auto* name = Find<QLineEdit>(dialog, "fileNameEdit");
        QTest::keyClicks(name, "typed.txt");
        QTest::keyClick(name, Qt::Key_Return);
      },
      "QFileDialog");
  window->OnBrowse();
  // The fixture's prompts go back in before dialogs, a local object, is destroyed; otherwise the
  // program would keep a pointer to a dead object.
  SetPrompts(&prompts);
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text.toStdString();
  EXPECT_EQ(ShownListPath(), dir.File("typed.txt"));
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"typed term"});
}

// Qt's dialogs give back such a name with U+FFFD for the bytes UTF-8 cannot read.
TEST_F(TermListTest, AListWhoseNameIsNotUtf8OpensThroughTheDialogsAnswer) {
  // The byte E9 announces a three-byte sequence in UTF-8, but a plain "." follows, so the name is
  // not valid UTF-8.
  const std::string path = dir.File("Caf\xE9.txt");
  WriteFile(path, "latin\r\n");
  // The conversion puts U+FFFD in place of E9. Encoded again that gives the bytes EF BF BD, which
  // name no file here, so the window has to find the real file from an inexact answer.
  prompts.openAnswers.push_back(
      QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  window->OnBrowse();
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"latin"}) << "the file at those bytes was read";
  EXPECT_EQ(ShownListPath(), PathToQString(path).toStdString());
}

TEST_F(TermListTest, CancellingTheDialogChangesNothing) {
  // A list is opened first so that there is something a cancelled dialog could lose.
  Browse("keep\r\n");
  prompts.openAnswers.push_back(std::nullopt);
  window->OnBrowse();
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"keep"});
  EXPECT_EQ(ListText(), "keep\r\n");
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(TermListTest, AFileThatCannotBeReadIsReportedAndTheListStays) {
  Browse("keep\r\n");
  const std::string missing = dir.File("no such list.txt");
  prompts.openAnswers.push_back(QString::fromStdString(missing));
  window->OnBrowse();

  ASSERT_EQ(prompts.messages.size(), 1u);
  const QString text = prompts.messages[0].text;
  EXPECT_TRUE(text.contains(QString::fromStdString(missing))) << text.toStdString();
  EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();
  // After a failed read the old text and terms stay while the label moves on, so the shown path
  // does not tell which list is loaded.
  EXPECT_EQ(ListText(), "keep\r\n");
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"keep"});
  EXPECT_EQ(ShownListPath(), missing) << "the label shows the chosen path";

  // A directory opens but cannot be read.
  prompts.openAnswers.push_back(QString::fromStdString(dir.path()));
  window->OnBrowse();
  // Messages add up over the test: the missing file gave the first, the directory the second.
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"keep"});
}

TEST_F(TermListTest, BadFilesNeverCrashAndGiveTheirTerms) {
  // The length is given because a string built from the literal alone would end at the first NUL.
  // The 8 bytes hold two lines, "a\0b" and a single NUL, and the NUL counts as a character, so the
  // second line is not empty.
  Browse(std::string("a\0b\r\n\0\r\n", 8));
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{std::string("a\0b", 3), std::string(1, '\0')}));

  std::string binary;
  // 7919 is odd, so the low byte runs through all 256 values in every 256 steps; NUL, CR and LF
  // are among them. The largest product, 65535 * 7919, still fits in an int.
  for (int i = 0; i < 65536; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xff));
  Browse(binary);
  EXPECT_GT(window->Results().TermCount(), 0);

  const std::string longLine(1 << 20, 'x');
  Browse(longLine + "\r\n" + longLine);
  // Each line of 1048576 characters is cut to a term of 255, and the rest does not become further
  // terms.
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{std::string(255, 'x'), std::string(255, 'x')}));

  std::string many;
  for (int i = 0; i < 200000; ++i) many += "term " + std::to_string(i) + "\r\n";
  Browse(many);
  EXPECT_EQ(window->Results().TermCount(), 200000);
  // Numbering starts at 0, so the last of 200000 terms is 199999; finding it shows that the end of
  // a long list is not lost.
  EXPECT_EQ(TermLabels().back(), "term 199999");
}

}  // namespace
}  // namespace velmora::testing
