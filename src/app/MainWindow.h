#pragma once

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "config/ConfigPlace.h"
#include "config/Settings.h"
#include "config/WindowState.h"
#include "downloads/DownloadQueue.h"
#include "search/SearchSession.h"
#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"
#include "ui/RepaintThrottle.h"

namespace Ui {
class MainWindow;
}

namespace velmora {

class DesktopSignals;
class ResultsCommands;
class TransfersWindow;
struct DownloadPlace;
class ResultsTree;

// The main window: the results tree, the term list's path, the progress bar and the command
// buttons. It owns the search session (whose store the tree shows) and the download queue
// ("File Transfers" shows it), and routes every command to its handler. Both live on the GUI
// thread; workers' posts wake them through queued calls to this window.
class MainWindow : public QWidget, private SearchProgress, private DownloadQueueObserver {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // How start-up treats a first run (no config.ini).
  enum class FirstRun {
    AskUser,      // the welcome and Options dialogs
    UseDefaults,  // the first-run defaults, no dialog, nothing written
  };

  // Captures the start directory, chooses where the settings live (ChooseConfigPlace, with
  // --config's folder when given) and loads them. Called once, before the window is shown.
  void Initialise(FirstRun firstRun = FirstRun::AskUser,
                  const std::optional<std::string>& configDir = std::nullopt);

  ResultsTree& Tree() const;
  ResultStore& Results() const { return session_->Store(); }
  // The term list's path bytes: the file last opened or saved; "" for none.
  const std::string& ListPath() const { return session_->ListPath(); }
  // The directory Velmora started in: where dialogs open without a list.
  const std::string& StartDir() const { return startDir_; }
  // Where config.ini and engines.json are, as chosen at start.
  const ConfigPlace& SettingsPlace() const { return configPlace_; }

  // Deletes every item and inserts one term item per non-empty line of text.
  void RebuildTermItems(std::string_view text);
  // What "Browse..." does once a file is chosen; false when it could not be read (the user
  // has been told).
  bool OpenListFile(const std::string& path);

  void LoadConfig(FirstRun firstRun = FirstRun::AskUser);
  void SaveConfig();

  // The settings in use: loaded at start, replaced by Options. A run takes a copy as it starts.
  const SettingsValues& CurrentSettings() const { return settings_; }

  // The downloads of this run, and the interrupted ones of a run that crashed.
  DownloadQueue& Downloads() const { return *queue_; }
  // The transfers window while it is open; null otherwise.
  QWidget* TransfersWindow() const { return transfersWnd_.data(); }
  // The transfers window downloads go to: the open one, else a new one over the queue's rows,
  // shown, whose close this window follows.
  velmora::TransfersWindow* TransfersForDownload();

 public slots:
  void OnBrowse();
  void OnEditList();
  void OnOptions();
  void OnSearch();
  void OnTransfersClosed();
  // "File Transfers" (the background menu, Ctrl+T): the transfers window, opened when it is
  // not, brought to the front.
  void ShowTransfers();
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
  // Says once that another program's config.ini was passed over, and where the settings are.
  void ReportPassedOverConfig();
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
  // A finished download marks its hits in the tree, and its link joins the record of
  // downloaded links.
  void RowEnded(int row) override;
  // What a download from the results goes by: the settings' folder, template and tags, and
  // whom each command tells of its rows (the desktop's signals).
  DownloadPlace CurrentDownloadPlace();
  // The rows a run that ended without closing left: "File Transfers" opens by itself to
  // offer them ("Retry", "Resume all"); a state file that cannot be read is reported.
  void RestoreDownloads();

  std::unique_ptr<Ui::MainWindow> ui_;
  static constexpr QSize kMinimumSize{484, 256};
  RepaintThrottle* progressThrottle_ = nullptr;  // steps come faster than the bar need paint
  ResultsCommands* commands_ = nullptr;          // owned by the tree
  bool haveResults_ = false;
  QStringList failureGlances_;  // the failures line's engines, whole, before they are cut to fit
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  std::string startDir_;
  ConfigPlace configPlace_;

  std::unique_ptr<SearchSession> session_;
  SettingsValues settings_;
  std::unique_ptr<DownloadQueue> queue_;
  QPointer<QWidget> transfersWnd_;
  WindowState remembered_;  // as read at start; written back, as the windows are, at close
  // The notification when a command's downloads end, and no sleep while any runs; follows
  // queue_, which it must not outlive.
  std::unique_ptr<DesktopSignals> desktop_;
};

}  // namespace velmora
