#include "app/BatchRun.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <string>

#include "app/BatchExport.h"
#include "app/MainDlg.h"
#include "search/ResultsTree.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"

namespace velmora {
namespace {

// With no one to answer, dialogs are cancelled and messages go to standard error.
class StderrPrompts : public UserPrompts {
 public:
  std::optional<QString> OpenFile(QWidget*, const FileDialogRequest&) override { return {}; }
  std::optional<QString> SaveFile(QWidget*, const FileDialogRequest&) override { return {}; }
  std::optional<QString> PickFolder(QWidget*, const QString&, const QString&) override {
    return {};
  }
  void Message(QWidget*, MessageKind, const QString&, const QString& text) override {
    std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
  }
};

void WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// One line per item in tree order: a term as its label, a hit as TAB, length, TAB, title,
// TAB, URL.
void PrintTree(const ResultsTree& tree) {
  for (TreeItem term = tree.FirstRoot(); term != kNoItem; term = tree.NextSibling(term)) {
    WriteLine(tree.GetLabel(term).value_or(""));
    for (TreeItem hit = tree.FirstChild(term); hit != kNoItem; hit = tree.NextSibling(hit)) {
      const SearchResult record = tree.GetRecord(hit).value_or(SearchResult{});
      WriteLine("\t" + std::to_string(record.lengthSec) + "\t" + record.title + "\t" + record.url);
    }
  }
  std::fflush(stdout);
}

}  // namespace

int RunBatch(const std::string& listPath, const std::optional<std::string>& exportPath) {
  StderrPrompts prompts;
  SetPrompts(&prompts);
  int status = 0;
  {
    CMainDlg window;
    window.Initialise(CMainDlg::FirstRun::UseDefaults);
    if (!window.OpenListFile(listPath)) {
      status = 2;
    } else {
      QEventLoop loop;
      QObject::connect(&window, &CMainDlg::SearchEnded, &loop, &QEventLoop::quit);
      window.OnSearch();
      if (window.SearchRunning()) loop.exec();
      PrintTree(window.Tree());
      if (exportPath) status = ExportBatchResults(window.Tree(), *exportPath);
    }
  }
  SetPrompts(nullptr);
  return status;
}

}  // namespace velmora
