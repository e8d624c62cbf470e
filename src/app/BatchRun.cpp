#include "app/BatchRun.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <string>

#include "app/BatchExport.h"
#include "app/BatchOutput.h"
#include "app/MainDlg.h"
#include "config/Settings.h"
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
// TAB, URL; every text field escaped.
void PrintTree(const ResultsTree& tree) {
  for (TreeItem term = tree.FirstRoot(); term != kNoItem; term = tree.NextSibling(term)) {
    WriteLine(EscapeBatchField(tree.GetLabel(term).value_or("")));
    for (TreeItem hit = tree.FirstChild(term); hit != kNoItem; hit = tree.NextSibling(hit)) {
      const SearchResult record = tree.GetRecord(hit).value_or(SearchResult{});
      WriteLine("\t" + std::to_string(record.lengthSec) + "\t" + EscapeBatchField(record.title) +
                "\t" + EscapeBatchField(record.url));
    }
  }
  std::fflush(stdout);
}

// What the run did, read once it has ended.
BatchRunFacts RunFacts(const CMainDlg& window, int terms) {
  BatchRunFacts facts;
  facts.terms = terms;
  for (const auto& enabled : Settings.engineEnabled) facts.enabledEngines += enabled.load();
  facts.maxSearches = Settings.maxSearches.load();
  facts.requests = window.SearchRequests();
  return facts;
}

// Says on standard error why a run failed or how many of its requests did; the exit status.
int ReportRun(const CMainDlg& window, int terms) {
  const BatchVerdict verdict = JudgeBatchRun(RunFacts(window, terms));
  if (!verdict.message.empty()) std::fprintf(stderr, "%s\n", verdict.message.c_str());
  return verdict.status;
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
      const int terms = window.Tree().CountItems();
      window.OnSearch();
      if (window.SearchRunning()) loop.exec();
      PrintTree(window.Tree());
      status = ReportRun(window, terms);
      if (exportPath) {
        const int exportStatus = ExportBatchResults(window.Tree(), *exportPath);
        if (exportStatus != 0) status = exportStatus;
      }
    }
  }
  SetPrompts(nullptr);
  return status;
}

}  // namespace velmora
