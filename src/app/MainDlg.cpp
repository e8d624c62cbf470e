#include "app/MainDlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>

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

namespace {

int EnabledEngineCount(const SettingsValues& settings) {
  return static_cast<int>(
      std::count(settings.engineEnabled.begin(), settings.engineEnabled.end(), true));
}

}  // namespace

CMainDlg::CMainDlg(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainDlg>()), windows_(this), resizer_(windows_) {
  // Workers wake the session from their threads; the queued call runs its delivery here.
  session_ = std::make_unique<SearchSession>([this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (session_) session_->Deliver();
        },
        Qt::QueuedConnection);
  });
  session_->SetProgress(this);
  ui_->setupUi(this);
  ui_->resultsTree->Attach(&session_->Store());
  progressThrottle_ = new RepaintThrottle(ui_->progressBar);
  setWindowIcon(AppIcon());
  setMinimumSize(kMinimumSize);
  // The tree's own right-click, double-click and keys belong to the results commands.
  ResultsCommands::WindowHooks hooks;
  hooks.owner = this;
  hooks.haveResults = [this] { return haveResults_; };
  hooks.editList = [this] { OnEditList(); };
  hooks.browse = [this] { OnBrowse(); };
  hooks.playerDir = [this] { return settings_.winampDir; };
  commands_ = new ResultsCommands(*ui_->resultsTree, *session_, std::move(hooks));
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

CMainDlg::~CMainDlg() {
  // Joins the workers while this window still takes their wake-up calls; the tree lets go of
  // the store first.
  ui_->resultsTree->Attach(nullptr);
  session_.reset();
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
  ui_->listPathLabel->setText(PathToQString(session_->ListPath()));
}

void CMainDlg::DiscardResults() {
  ui_->exportButton->setEnabled(false);
  haveResults_ = false;
}

void CMainDlg::EnableSearchIfListNotEmpty() {
  if (!session_->ListText().empty()) ui_->searchButton->setEnabled(true);
}

void CMainDlg::ReportFileError(const QString& what, const std::string& path,
                               const std::string& reason) {
  Prompts().Message(this, MessageKind::Error, windowTitle(),
                    what.arg(PathToQString(path), ToQString(reason)));
}

void CMainDlg::RebuildTermItems(std::string text) {
  Tree().SetTermEncoding(ListEncodingOf(text));
  session_->RebuildTerms(std::move(text));
  ui_->progressBar->setValue(ui_->progressBar->minimum());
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

bool CMainDlg::OpenListFile(const std::string& path) {
  DiscardResults();
  session_->SetListPath(path);
  ShowListPath();

  FileReadResult read = ReadListFile(path);
  if (!read.ok) {
    ReportFileError(tr("Could not read the term list \"%1\":\n%2"), path, read.error);
    return false;
  }
  session_->SetListText(std::move(read.text));
  RebuildTermItems(session_->ListText());
  ui_->searchButton->setEnabled(true);
  return true;
}

void CMainDlg::OnEditList() {
  CListEditorDlg editor(this);
  editor.SetText(session_->ListText());
  editor.setMinimumSize(QSize(256, 128));
  if (editor.exec() != QDialog::Accepted) return;

  session_->SetListText(editor.Text());
  DiscardResults();
  RebuildTermItems(session_->ListText());

  if (editor.SaveListChecked()) {
    FileDialogRequest request;
    request.filter = QStringLiteral("Text file (*.txt)");
    request.defaultExtension = QStringLiteral("txt");
    if (std::optional<QString> chosen = Prompts().SaveFile(this, request)) {
      const std::string path = QStringToPath(*chosen);
      if (std::optional<std::string> error = ReplaceFileContents(path, session_->ListText())) {
        ReportFileError(tr("Could not save the term list to \"%1\":\n%2\n\n"
                           "The list is in use but was not saved."),
                        path, *error);
      } else {
        session_->SetListPath(path);
        ShowListPath();
      }
    }
  }
  EnableSearchIfListNotEmpty();
}

void CMainDlg::OnOptions() {
  COptionsDlg options(settings_, this);
  if (options.exec() != QDialog::Accepted) return;

  DiscardResults();
  RebuildTermItems(session_->ListText());
  EnableSearchIfListNotEmpty();
  settings_ = options.Values();
  SaveConfig();
}

void CMainDlg::LoadConfig(FirstRun firstRun) {
  const std::string path = JoinPath(startDir_, kConfigFileName);
  SettingsValues values;  // a key the file lacks leaves its field at the initial value
  ConfigReadResult read = ReadConfigFile(path, values);
  switch (read.status) {
    case ConfigReadStatus::Loaded:
      settings_ = values;
      return;
    case ConfigReadStatus::ReadFailed:
      settings_ = values;
      ReportFileError(tr("Could not read all of the settings from \"%1\":\n%2"), path, read.error);
      return;
    case ConfigReadStatus::OpenFailed:
      break;
  }
  // First run: the defaults hold until the user applies the Options dialog, which writes
  // config.ini; cancelling either dialog writes nothing.
  settings_ = SettingsValues::FirstRunDefaults();
  if (firstRun == FirstRun::UseDefaults) return;
  CSetupDlg setup(this);
  if (setup.exec() == QDialog::Accepted) OnOptions();
}

void CMainDlg::SaveConfig() {
  const std::string path = JoinPath(startDir_, kConfigFileName);
  if (std::optional<std::string> error = WriteConfigFile(path, settings_)) {
    ReportFileError(tr("Could not save the settings to \"%1\":\n%2\n\n"
                       "The new settings are in use until Velmora ends."),
                    path, *error);
  }
}

void CMainDlg::OnSearch() {
  ui_->searchButton->setEnabled(false);
  const int items = Results().CountItems();
  const int engines = EnabledEngineCount(settings_);
  // The bar keeps the full range, however many terms there are. A run without steps keeps
  // one it never takes: Qt draws a range of 0 to 0 as a busy indicator, not as an empty bar.
  ui_->progressBar->setRange(0, std::max(items * engines, 1));
  ui_->progressBar->setValue(0);

  // The run takes the settings as they are now; Options rebuilds the terms, which ends it.
  session_->StartRun(settings_, std::min(items, settings_.maxSearches));
}

void CMainDlg::RunStepped(bool advance) {
  Tree().ChangedByRun();
  OnSearchStep(advance);
}

void CMainDlg::RunEnded() {
  OnSearchDone();
  emit SearchEnded();
}

void CMainDlg::OnSearchStep(bool advance) {
  ui_->exportButton->setEnabled(true);
  haveResults_ = true;
  if (advance) {
    ui_->progressBar->setValue(ui_->progressBar->value() + 1);
    progressThrottle_->Changed();
  }
}

void CMainDlg::OnSearchDone() {}

void CMainDlg::SetTransfersWindow(QWidget* window, TransfersShutdown* shutdown) {
  transfersWnd_ = window;
  transfersShutdown_ = shutdown;
}

void CMainDlg::ForgetTransfersShutdown(const TransfersShutdown* shutdown) {
  if (transfersShutdown_ == shutdown) transfersShutdown_ = nullptr;
}

void CMainDlg::OnTransfersClosed() {
  transfersWnd_ = nullptr;
}

void CMainDlg::CloseProcedure() {
  if (transfersWnd_ && transfersShutdown_) {
    if (transfersShutdown_->CloseForShutdown()) {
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
  menu.exec(event->globalPos());
}

}  // namespace velmora
