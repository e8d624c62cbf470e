/*
 * Runs the main window: it keeps the term list in use, turns its lines into tree items, searches
 * them on worker threads and shows the progress. Opening a list, editing it or applying options
 * rebuilds the items, which ends the current run; OnSearch then starts a new one. Workers report
 * through posted events tagged with their run's id, so the bar and the worker counts change on the
 * window's thread and late reports of an earlier run are dropped. Initialise must come before
 * settings are saved, because it sets the directory that config.ini is written to.
 */
#include "app/MainDlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "app/AboutDlg.h"
#include "app/AppState.h"
#include "app/ListEditorDlg.h"
#include "app/ProcessEnd.h"
#include "app/TermList.h"
#include "config/ConfigFile.h"
#include "config/OptionsDlg.h"
#include "config/SetupDlg.h"
#include "downloads/DownloadCommand.h"
#include "playback/ResultsCommands.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "search/ResultsTree.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"
#include "ui_MainDlg.h"

namespace velmora {

// The list in use, which may differ from the file at listPath_: an edit replaces it whether or not
// it is then saved.
std::string listText;
QPointer<QWidget> transfersWnd;
TransfersShutdown* transfersDlg = nullptr;

namespace {

// Doubles the buffer while getcwd says the path does not fit, so 4096 bytes become 8192 and so on;
// a failure of another kind gives ".", which still works as a relative start directory.
std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The workers' messages, numbered as the window messages they stand for.
const QEvent::Type kSearchDoneEvent = static_cast<QEvent::Type>(QEvent::User + 0x101);
const QEvent::Type kSearchStepEvent = static_cast<QEvent::Type>(QEvent::User + 0x102);

// Carries the run's id because an event can still be queued when its run has been replaced. A done
// report has advance false.
class SearchEvent : public QEvent {
 public:
  SearchEvent(QEvent::Type type, int run, bool step) : QEvent(type), runId(run), advance(step) {}
  const int runId;
  const bool advance;
};

int EnabledEngineCount() {
  int count = 0;
  for (const auto& enabled : Settings.engineEnabled) count += enabled.load() ? 1 : 0;
  return count;
}

}  // namespace

CMainDlg::CMainDlg(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainDlg>()), windows_(this), resizer_(windows_) {
  // This has to come first: the throttle, the commands, the connections and the anchors all use
  // the widgets it creates.
  ui_->setupUi(this);
  progressThrottle_ = new RepaintThrottle(ui_->progressBar);
  setWindowIcon(AppIcon());
  setMinimumSize(kMinimumSize);
  // The tree's own right-click, double-click and keys belong to the results commands.
  ResultsCommands::WindowHooks hooks;
  hooks.owner = this;
  hooks.haveResults = [this] { return haveResults_; };
  hooks.editList = [this] { OnEditList(); };
  hooks.browse = [this] { OnBrowse(); };
  commands_ = new ResultsCommands(*ui_->resultsTree, std::move(hooks));
  commands_->SetDownloadHandler([this](const SearchResult& result) { OnDownload(*this, result); });

  connect(ui_->browseButton, &QPushButton::clicked, this, &CMainDlg::OnBrowse);
  connect(ui_->optionsButton, &QPushButton::clicked, this, &CMainDlg::OnOptions);
  connect(ui_->searchButton, &QPushButton::clicked, this, &CMainDlg::OnSearch);
  connect(ui_->editListButton, &QPushButton::clicked, this, &CMainDlg::OnEditList);
  connect(ui_->exportButton, &QPushButton::clicked, commands_, &ResultsCommands::ExportAllResults);
  connect(ui_->closeButton, &QPushButton::clicked, this, &CMainDlg::CloseProcedure);

  resizer_.Attach(QtWindowSystem::Handle(this));
  RegisterAnchors();
}

// Workers post to notify_, a member of this window, and use its tree, so no worker may outlive it.
CMainDlg::~CMainDlg() {
  WaitForEveryRun();
}

// Called by the workers. postEvent may be used from another thread and takes ownership of the
// event, which is why nothing deletes it here.
void CMainDlg::WindowNotify::PostSearchStep(int runId, bool advance) {
  QCoreApplication::postEvent(window_, new SearchEvent(kSearchStepEvent, runId, advance));
}

void CMainDlg::WindowNotify::PostSearchDone(int runId) {
  QCoreApplication::postEvent(window_, new SearchEvent(kSearchDoneEvent, runId, false));
}

void CMainDlg::RegisterAnchors() {
  SetAnchors(resizer_, {
                           {ui_->editListButton, kAnchorFixed, kAnchorFixed},
                           {ui_->browseButton, kAnchorFixed, kAnchorFixed},
                           {ui_->hintLabel, kAnchorFixed, kAnchorFixed},
                           {ui_->listPathLabel, kAnchorStretch, kAnchorFixed},
                           {ui_->searchButton, kAnchorFixed, kAnchorFollow},
                           {ui_->exportButton, kAnchorFixed, kAnchorFollow},
                           {ui_->optionsButton, kAnchorFollow, kAnchorFollow},
                           {ui_->closeButton, kAnchorFollow, kAnchorFollow},
                           {ui_->resultsTree, kAnchorStretch, kAnchorStretch},
                           {ui_->progressBar, kAnchorStretch, kAnchorFollow},
                       });
}

// The start directory is taken before LoadConfig, which builds the path of config.ini from it.
// Later saves use the same path even if the process changes its current directory.
void CMainDlg::Initialise(FirstRun firstRun) {
  startDir_ = CurrentDirectory();
  haveResults_ = false;
  LoadConfig(firstRun);
  ui_->listPathLabel->setFocus();
}

ResultsTree& CMainDlg::Tree() const {
  return *ui_->resultsTree;
}

ResultsCommands& CMainDlg::Commands() const {
  return *commands_;
}

void CMainDlg::ShowListPath() {
  ui_->listPathLabel->setText(PathToQString(listPath_));
}

// Resets only the flag and the button; the items in the tree stay until RebuildTermItems deletes
// them.
void CMainDlg::DiscardResults() {
  ui_->exportButton->setEnabled(false);
  haveResults_ = false;
}

// Never disables the button: an empty list leaves it as it was.
void CMainDlg::EnableSearchIfListNotEmpty() {
  if (!listText.empty()) ui_->searchButton->setEnabled(true);
}

void CMainDlg::ReportFileError(const QString& what, const std::string& path,
                               const std::string& reason) {
  // The two-argument arg fills both places in one pass, so a path that itself contains "%2" is not
  // filled in again.
  Prompts().Message(this, MessageKind::Error, windowTitle(),
                    what.arg(PathToQString(path), ToQString(reason)));
}

// Takes its text by value, because it appends a line end that must not get into listText. The run
// has to end before the items are deleted, since it was started with handles to them.
void CMainDlg::RebuildTermItems(std::string text) {
  // A running search belongs to the terms it started with; it ends with them.
  EndCurrentRun();
  text += "\r\n";
  ResultsTree& tree = Tree();
  tree.DeleteAll();
  ui_->progressBar->setValue(ui_->progressBar->minimum());
  tree.SetTermEncoding(ListEncodingOf(text));
  tree.InsertTerms(SplitTermLines(text));
}

FileReadResult CMainDlg::ReadListFile(const std::string& path) const {
  return ReadWholeFile(path);
}

void CMainDlg::OnBrowse() {
  FileDialogRequest request;
  request.filter = QStringLiteral("Text Files (*.txt)");
  std::optional<QString> chosen = Prompts().OpenFile(this, request);
  if (!chosen) return;

  OpenListFile(QStringToPath(*chosen));
}

// A failed read returns before listText and the tree's items are touched, so the earlier terms
// stay in use.
bool CMainDlg::OpenListFile(const std::string& path) {
  DiscardResults();
  listPath_ = path;
  ShowListPath();

  FileReadResult read = ReadListFile(listPath_);
  if (!read.ok) {
    ReportFileError(tr("Could not read the term list \"%1\":\n%2"), listPath_, read.error);
    return false;
  }
  listText = std::move(read.text);
  RebuildTermItems(listText);
  ui_->searchButton->setEnabled(true);
  return true;
}

void CMainDlg::OnEditList() {
  CListEditorDlg editor(this);
  editor.SetText(listText);
  editor.setMinimumSize(QSize(256, 128));
  if (editor.exec() != QDialog::Accepted) return;

  // The edited text is in use from here on. Cancelling the save dialog or failing to write the
  // file does not take it back, and listPath_ changes only after a successful save.
  listText = editor.Text();
  DiscardResults();
  RebuildTermItems(listText);

  if (editor.SaveListChecked()) {
    FileDialogRequest request;
    request.filter = QStringLiteral("Text file (*.txt)");
    request.defaultExtension = QStringLiteral("txt");
    if (std::optional<QString> chosen = Prompts().SaveFile(this, request)) {
      const std::string path = QStringToPath(*chosen);
      if (std::optional<std::string> error = ReplaceFileContents(path, listText)) {
        ReportFileError(tr("Could not save the term list to \"%1\":\n%2\n\n"
                           "The list is in use but was not saved."),
                        path, *error);
      } else {
        listPath_ = path;
        ShowListPath();
      }
    }
  }
  EnableSearchIfListNotEmpty();
}

// Rebuilding the terms stops the current run before the new settings are stored, and clears the
// hits found under the old ones.
void CMainDlg::OnOptions() {
  COptionsDlg options(Settings.Snapshot(), this);
  if (options.exec() != QDialog::Accepted) return;

  DiscardResults();
  RebuildTermItems(listText);
  EnableSearchIfListNotEmpty();
  Settings.Store(options.Values());
  SaveConfig();
}

// Settings that loaded are stored as read. After a read error the values read so far are stored
// too, with initial values for the rest, and the user is told. A file that cannot be opened counts
// as a first run.
void CMainDlg::LoadConfig(FirstRun firstRun) {
  const std::string path = JoinPath(startDir_, kConfigFileName);
  SettingsValues values;  // a key the file lacks leaves its field at the initial value
  ConfigReadResult read = ReadConfigFile(path, values);
  switch (read.status) {
    case ConfigReadStatus::Loaded:
      Settings.Store(values);
      return;
    case ConfigReadStatus::ReadFailed:
      Settings.Store(values);
      ReportFileError(tr("Could not read all of the settings from \"%1\":\n%2"), path, read.error);
      return;
    case ConfigReadStatus::OpenFailed:
      break;
  }
  // First run: the defaults hold until the user applies the Options dialog, which writes
  // config.ini; cancelling either dialog writes nothing.
  Settings.Store(SettingsValues::FirstRunDefaults());
  if (firstRun == FirstRun::UseDefaults) return;
  CSetupDlg setup(this);
  // OnOptions starts from the stored settings, so the defaults must already be stored for the
  // dialog to show them.
  if (setup.exec() == QDialog::Accepted) OnOptions();
}

void CMainDlg::SaveConfig() {
  const std::string path = JoinPath(startDir_, kConfigFileName);
  if (std::optional<std::string> error = WriteConfigFile(path, Settings.Snapshot())) {
    ReportFileError(tr("Could not save the settings to \"%1\":\n%2\n\n"
                       "The new settings are in use until Velmora ends."),
                    path, *error);
  }
}

// Collects the root items in tree order; hits below them are not included.
std::vector<TreeItem> CMainDlg::TermItems() const {
  std::vector<TreeItem> terms;
  const ResultsTree& tree = Tree();
  for (TreeItem t = tree.FirstRoot(); t != kNoItem; t = tree.NextSibling(t)) terms.push_back(t);
  return terms;
}

// The button stays disabled after a search until the terms are rebuilt or a list is opened, so a
// run starts from items without hits. With 10 items and 3 enabled engines the bar runs from 0 to
// 30.
void CMainDlg::OnSearch() {
  ui_->searchButton->setEnabled(false);
  const int items = Tree().CountItems();
  const int engines = EnabledEngineCount();
  // The bar keeps the full range, however many terms there are. A run without steps keeps
  // one it never takes: Qt draws a range of 0 to 0 as a busy indicator, not as an empty bar.
  ui_->progressBar->setRange(0, std::max(items * engines, 1));
  ui_->progressBar->setValue(0);

  EndCurrentRun();
  ReapEndedRuns();
  // There are never more workers than items: 5 items with a limit of 8 start 5 workers. An empty
  // tree or a limit of 0 starts no run, and SearchRunning then stays false.
  const int workers = std::min(items, Settings.maxSearches.load());
  if (workers <= 0) return;
  currentRun_ = std::make_unique<SearchRun>(nextRunId_++, TermItems(), Tree(), notify_);
  // Reset before Start, as the count belongs to the new run. Done reports are only queued by the
  // workers and are counted later, in customEvent.
  workersDone_ = 0;
  workersStarted_ = currentRun_->Start(workers);
}

RequestCounts CMainDlg::SearchRequests() const {
  return currentRun_ ? currentRun_->Requests() : RequestCounts{};
}

// A run stays current after its last worker has reported, so the counts have to be compared as
// well; its request counts can still be read then.
bool CMainDlg::SearchRunning() const {
  return currentRun_ && workersDone_ < workersStarted_;
}

// The run's workers stop after their current request; whatever they still report is for a
// run that is no longer current and reaches neither the tree's new items nor the bar.
void CMainDlg::EndCurrentRun() {
  if (!currentRun_) return;
  currentRun_->Stop();
  // The run is kept rather than destroyed, because its workers may still be inside a request and
  // using it.
  endingRuns_.push_back(std::move(currentRun_));
}

// Called before each new run, so stopped runs do not pile up; one whose workers are still busy
// waits for a later call.
void CMainDlg::ReapEndedRuns() {
  std::erase_if(endingRuns_, [](const std::unique_ptr<SearchRun>& run) { return run->Finished(); });
}

// Workers may be waiting for the tree, which only this thread serves, so it serves them
// until every one has ended.
void CMainDlg::WaitForEveryRun() {
  EndCurrentRun();
  for (auto& run : endingRuns_) {
    while (!run->Finished()) {
      // Delivers only the calls queued for the tree, which is what a waiting worker needs. This
      // window's own step and done events are not handled here.
      QCoreApplication::sendPostedEvents(&Tree(), QEvent::MetaCall);
      QThread::msleep(1);
    }
  }
  endingRuns_.clear();
}

void CMainDlg::customEvent(QEvent* event) {
  if (event->type() != kSearchStepEvent && event->type() != kSearchDoneEvent) {
    QWidget::customEvent(event);
    return;
  }
  const auto* report = static_cast<SearchEvent*>(event);
  // Drops reports of a stopped run. Without this check they would move the new run's bar and count
  // towards its finished workers.
  if (!currentRun_ || report->runId != currentRun_->Id()) return;
  if (event->type() == kSearchStepEvent) {
    OnSearchStep(report->advance);
    return;
  }
  OnSearchDone();
  // With 4 workers started, the fourth done report emits SearchEnded; the equality makes it go out
  // once for a run.
  if (++workersDone_ == workersStarted_) emit SearchEnded();
}

// A report without advance still marks results as present and enables the export; only the bar
// stays where it is.
void CMainDlg::OnSearchStep(bool advance) {
  ui_->exportButton->setEnabled(true);
  haveResults_ = true;
  if (advance) {
    ui_->progressBar->setValue(ui_->progressBar->value() + 1);
    progressThrottle_->Changed();
  }
}

void CMainDlg::OnSearchDone() {}

void CMainDlg::OnTransfersClosed() {
  transfersWnd = nullptr;
}

// When CloseForShutdown returns false the process goes on and the window stays open. Without an
// open transfers window the process ends at once.
void CMainDlg::CloseProcedure() {
  if (transfersWnd && transfersDlg) {
    if (transfersDlg->CloseForShutdown()) {
      // Give the cancelled downloads a moment to stop before the process ends.
      QThread::msleep(1000);
      EndProcess(0);
    }
    return;
  }
  EndProcess(0);
}

void CMainDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  resizer_.Reposition();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
  // The process ends only through the close procedure; the window itself never just closes.
  event->ignore();
  CloseProcedure();
}

// Window managers give no system menu to extend, so the window's own commands and the
// About entry are offered on a right-click of the window's background.
void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("windowMenu"));
  menu.setSeparatorsCollapsible(false);
  QAction* restore = menu.addAction(tr("&Restore"), this, &QWidget::showNormal);
  // Restore is offered only when there is a maximised or minimised state to leave, and Maximize
  // only when the window is not maximised already.
  restore->setEnabled(isMaximized() || isMinimized());
  menu.addAction(tr("Mi&nimize"), this, &QWidget::showMinimized);
  QAction* maximize = menu.addAction(tr("Ma&ximize"), this, &QWidget::showMaximized);
  maximize->setEnabled(!isMaximized());
  menu.addAction(tr("&Close"), this, &CMainDlg::CloseProcedure);
  const QString about = QString::fromUtf8(strings::kAboutMenuEntry);
  if (!about.isEmpty()) {
    menu.addSeparator();
    menu.addAction(about, this, &CMainDlg::ShowAbout)->setObjectName(QStringLiteral("aboutAction"));
  }
  // exec returns when the menu closes, so the menu can live on the stack. Events are still handled
  // meanwhile, and a running search keeps moving the bar.
  menu.exec(event->globalPos());
}

}  // namespace velmora
