#pragma once

#include <QSize>
#include <QWidget>

#include <memory>
#include <string>

#include "config/FileIo.h"
#include "search/SearchRun.h"
#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"
#include "ui/RepaintThrottle.h"

namespace Ui {
class MainDlg;
}

namespace velmora {

class ResultsCommands;
class ResultsTree;

// The main window: the results tree, the term list's path, the progress bar and the command
// buttons. It owns the tree and routes every command to its handler.
class CMainDlg : public QWidget {
  Q_OBJECT

 public:
  explicit CMainDlg(QWidget* parent = nullptr);
  ~CMainDlg() override;

  // How start-up treats a first run (no config.ini).
  enum class FirstRun {
    AskUser,      // the welcome and Options dialogs
    UseDefaults,  // the first-run defaults, no dialog, nothing written
  };

  // Captures the start directory and loads the settings. Called once, before the window is
  // shown.
  void Initialise(FirstRun firstRun = FirstRun::AskUser);

  ResultsTree& Tree() const;
  // The tree's menu and commands; "Download" is connected through it.
  ResultsCommands& Commands() const;
  const std::string& ListPath() const { return listPath_; }
  const std::string& StartDir() const { return startDir_; }
  bool HaveResults() const { return haveResults_; }

  // Deletes every item and inserts one term item per non-empty line of text.
  void RebuildTermItems(std::string text);
  FileReadResult ReadListFile(const std::string& path) const;
  // What "Browse..." does once a file is chosen; false when it could not be read (the user
  // has been told).
  bool OpenListFile(const std::string& path);

  void LoadConfig(FirstRun firstRun = FirstRun::AskUser);
  void SaveConfig();

  // Whether workers of the current run are still going.
  bool SearchRunning() const;
  int SearchWorkersStarted() const { return workersStarted_; }
  // The page requests of the current run so far (none before a run).
  RequestCounts SearchRequests() const;

 signals:
  // Every worker of the current run has reported its end.
  void SearchEnded();

 public slots:
  void OnBrowse();
  void OnEditList();
  void OnOptions();
  void OnSearch();
  // A search worker's progress report: advance moves the progress bar one step.
  void OnSearchStep(bool advance);
  void OnSearchDone();
  void OnTransfersClosed();
  void CloseProcedure();
  void ShowAbout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  void RegisterAnchors();
  void ShowListPath();
  void DiscardResults();
  void EnableSearchIfListNotEmpty();
  void ReportFileError(const QString& what, const std::string& path, const std::string& reason);
  std::vector<TreeItem> TermItems() const;
  void EndCurrentRun();
  void ReapEndedRuns();
  void WaitForEveryRun();

  std::unique_ptr<Ui::MainDlg> ui_;
  static constexpr QSize kMinimumSize{484, 256};
  RepaintThrottle* progressThrottle_ = nullptr;
  ResultsCommands* commands_ =
      nullptr;  // owned by the tree  // steps come faster than the bar need paint
  std::string listPath_;
  bool haveResults_ = false;
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  std::string startDir_;

  // Posts the workers' reports to this window as events, handled in the order posted.
  class WindowNotify : public SearchNotify {
   public:
    explicit WindowNotify(CMainDlg* window) : window_(window) {}
    void PostSearchStep(int runId, bool advance) override;
    void PostSearchDone(int runId) override;

   private:
    CMainDlg* window_;
  };

  WindowNotify notify_{this};
  std::unique_ptr<SearchRun> currentRun_;
  std::vector<std::unique_ptr<SearchRun>> endingRuns_;  // stopped, workers finishing
  int nextRunId_ = 1;
  int workersStarted_ = 0;
  int workersDone_ = 0;
};

}  // namespace velmora
