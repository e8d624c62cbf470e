#pragma once

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/TransfersShutdown.h"
#include "base/FileIo.h"
#include "config/Settings.h"
#include "search/SearchSession.h"
#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"
#include "ui/RepaintThrottle.h"

namespace Ui {
class MainWindow;
}

namespace velmora {

class ResultsCommands;
class TransfersWindow;
class ResultsTree;
struct TransferControl;

// The main window: the results tree, the term list's path, the progress bar and the command
// buttons. It owns the search session (whose store the tree shows) and routes every command
// to its handler. The session lives on the GUI thread; workers' posts wake it through a
// queued call to this window.
class MainWindow : public QWidget, private SearchProgress {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // How start-up treats a first run (no config.ini).
  enum class FirstRun {
    AskUser,      // the welcome and Options dialogs
    UseDefaults,  // the first-run defaults, no dialog, nothing written
  };

  // Captures the start directory and loads the settings. Called once, before the window is
  // shown.
  void Initialise(FirstRun firstRun = FirstRun::AskUser);

  ResultsTree& Tree() const;
  ResultStore& Results() const { return session_->Store(); }
  // The directory Velmora started in: config.ini's, and where dialogs open without a list.
  const std::string& StartDir() const { return startDir_; }

  // Deletes every item and inserts one term item per non-empty line of text.
  void RebuildTermItems(std::string_view text);
  // What "Browse..." does once a file is chosen; false when it could not be read (the user
  // has been told).
  bool OpenListFile(const std::string& path);

  void LoadConfig(FirstRun firstRun = FirstRun::AskUser);
  void SaveConfig();

  // The settings in use: loaded at start, replaced by Options. A run takes a copy as it starts.
  const SettingsValues& CurrentSettings() const { return settings_; }

  // The transfers window while it exists, and its close request; the close procedure asks
  // it first. Either may be null.
  void SetTransfersWindow(QWidget* window, TransfersShutdown* shutdown);
  QWidget* TransfersWindow() const { return transfersWnd_.data(); }
  // A transfers window going away withdraws its close request.
  void ForgetTransfersShutdown(const TransfersShutdown* shutdown);
  // The control record of a transfers window that closed and stopped its downloads: the
  // close procedure waits (a little) for its workers to end, so that each has removed its
  // partial file before the process ends.
  void KeepEndingTransfers(std::shared_ptr<const TransferControl> control);
  // The transfers window downloads go to: the open one, else a new one, shown, whose close
  // this window follows (it keeps the closed window's control record and forgets the window).
  velmora::TransfersWindow* TransfersForDownload();

 public slots:
  void OnBrowse();
  void OnEditList();
  void OnOptions();
  void OnSearch();
  void OnTransfersClosed();
  void CloseProcedure();
  void ShowAbout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void RegisterAnchors();
  void SetUpFilterBox();
  void ShowSettingsInTree();
  void ForgetLinks();
  // The window menu's "Show each file once": the setting changes and is saved at once.
  void SetShowEachFileOnce(bool on);
  void ShowListPath();
  // Where the list's file dialogs open: the list's folder, else the start directory.
  std::string ListDialogDir() const;
  void DiscardResults();
  // One message for every problem of engines.json, once the settings are loaded.
  void ReportEngineFileProblems(const std::vector<std::string>& problems);
  void EnableSearchIfListNotEmpty();
  void ReportFileError(const QString& what, const std::string& path, const std::string& reason);
  // The session's progress, on the GUI thread: any step enables the export and the "all
  // results" commands; an engine's step (advance) moves the progress bar one step.
  void RunStepped(bool advance) override;
  // The line under the tree that says which engines' requests failed and why (their
  // EngineFailureGlances, their EngineFailureTexts in its tooltip); hidden when none failed.
  void ShowRequestFailures(const RequestCounts& requests);
  // Cuts the line's text to the label's width, each engine to an equal share when it is too long.
  void FitRequestFailures();
  // The progress bar reads what the run waits for while it waits, and shows no text else.
  void RunWaiting(const std::string& text) override;

  std::unique_ptr<Ui::MainWindow> ui_;
  static constexpr QSize kMinimumSize{484, 256};
  RepaintThrottle* progressThrottle_ = nullptr;  // steps come faster than the bar need paint
  ResultsCommands* commands_ = nullptr;          // owned by the tree
  bool haveResults_ = false;
  QStringList failureGlances_;  // the failures line's engines, whole, before they are cut to fit
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  std::string startDir_;

  std::unique_ptr<SearchSession> session_;
  SettingsValues settings_;
  QPointer<QWidget> transfersWnd_;
  TransfersShutdown* transfersShutdown_ = nullptr;
  std::vector<std::shared_ptr<const TransferControl>> endingTransfers_;
};

}  // namespace velmora
