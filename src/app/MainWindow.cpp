#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/AboutDialog.h"
#include "app/DesktopSignals.h"
#include "app/ListEditorDialog.h"
#include "app/ProcessEnd.h"
#include "app/RememberedState.h"
#include "app/RequestFailures.h"
#include "app/ResultsCommands.h"
#include "config/ConfigFile.h"
#include "config/EngineFile.h"
#include "config/OptionsDialog.h"
#include "config/WelcomeDialog.h"
#include "downloads/DownloadCommand.h"
#include "downloads/DownloadedLinks.h"
#include "downloads/TransferState.h"
#include "downloads/TransfersWindow.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "search/ResultsTree.h"
#include "search/TermListFile.h"
#include "ui/AfterFirstFrame.h"
#include "ui/ChosenPath.h"
#include "ui/TextBridge.h"
#include "ui/Translations.h"
#include "ui/UserPrompts.h"
#include "ui_MainWindow.h"

namespace velmora {
namespace {

// The terms' encoding as the session judged it while splitting them, so the list is not read
// a second time for it.
ListEncoding ListEncodingOfTerms(const SearchSession& session) {
  return session.TermTextIsUtf8() ? ListEncoding::Utf8 : ListEncoding::Windows1252;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()), windows_(this), resizer_(windows_) {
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
  queue_ = std::make_unique<DownloadQueue>(TransferStatePath(kWindowTransfersFile));
  DeliverOnGuiThread(*queue_, this);
  queue_->AddObserver(this);
  desktop_ = std::make_unique<DesktopSignals>(*queue_);
  ui_->setupUi(this);
  ui_->resultsTree->Attach(&session_->Store());
  progressThrottle_ = new RepaintThrottle(ui_->progressBar);
  // The icon's engine is a plugin to load, which the first frame can do without.
  new AfterFirstFrame(*this, [this] { setWindowIcon(AppIcon()); });
  setMinimumSize(kMinimumSize);
  // The tree's own right-click, double-click and keys belong to the results commands.
  ResultsCommands::WindowHooks hooks;
  hooks.owner = this;
  hooks.haveResults = [this] { return haveResults_; };
  hooks.editList = [this] { OnEditList(); };
  hooks.browse = [this] { OnBrowse(); };
  hooks.player = [this] { return settings_.Player(); };
  hooks.exportDir = [this] { return StartDir(); };
  hooks.listDir = [this] { return ListDialogDir(); };
  hooks.downloadPlace = [this] { return CurrentDownloadPlace(); };
  commands_ = new ResultsCommands(*ui_->resultsTree, *session_, std::move(hooks));
  commands_->SetDownloadHandler([this](const std::vector<SearchResult>& results) {
    const DownloadPlace place = CurrentDownloadPlace();
    const std::vector<std::string> terms = commands_->SelectedHitTerms();
    if (results.size() == 1) {
      OnDownload(place, results.front(), terms.empty() ? std::string() : terms.front());
    } else {
      OnDownloadMany(place, results, terms);
    }
  });
  SetUpFilterBox();

  connect(ui_->browseButton, &QPushButton::clicked, this, &MainWindow::OnBrowse);
  connect(ui_->optionsButton, &QPushButton::clicked, this, &MainWindow::OnOptions);
  connect(ui_->searchButton, &QPushButton::clicked, this, &MainWindow::OnSearch);
  connect(ui_->editListButton, &QPushButton::clicked, this, &MainWindow::OnEditList);
  connect(ui_->exportButton, &QPushButton::clicked, commands_, &ResultsCommands::ExportAllResults);
  connect(ui_->closeButton, &QPushButton::clicked, this, &MainWindow::CloseProcedure);
  auto* transfers = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
  connect(transfers, &QShortcut::activated, this, &MainWindow::ShowTransfers);

  resizer_.Attach(QtWindowSystem::Handle(this));
  RegisterAnchors();
}

MainWindow::~MainWindow() {
  // Joins the workers while this window still takes their wake-up calls; the tree lets go of
  // the store first.
  ui_->resultsTree->Attach(nullptr);
  session_.reset();
  // The transfers window shows the queue, and the desktop's signals follow it: both go first.
  delete transfersWnd_.data();
  desktop_.reset();
  queue_.reset();
}

void MainWindow::RegisterAnchors() {
  SetAnchors(resizer_, {
                           {ui_->editListButton, kAnchorFixed, kAnchorFixed},
                           {ui_->browseButton, kAnchorFixed, kAnchorFixed},
                           {ui_->hintLabel, kAnchorFixed, kAnchorFixed},
                           {ui_->filterEdit, kAnchorStretch, kAnchorFixed},
                           {ui_->listPathLabel, kAnchorStretch, kAnchorFixed},
                           {ui_->searchButton, kAnchorFixed, kAnchorFollow},
                           {ui_->exportButton, kAnchorFixed, kAnchorFollow},
                           {ui_->optionsButton, kAnchorFollow, kAnchorFollow},
                           {ui_->closeButton, kAnchorFollow, kAnchorFollow},
                           {ui_->resultsTree, kAnchorStretch, kAnchorStretch},
                           {ui_->requestFailuresLabel, kAnchorStretch, kAnchorFollow},
                           {ui_->progressBar, kAnchorStretch, kAnchorFollow},
                       });
}

// The box filters as the user types; Ctrl+F anywhere in the window goes to it, and Escape in
// it clears it.
void MainWindow::SetUpFilterBox() {
  ui_->filterEdit->setPlaceholderText(tr("Filter hits"));
  // The clear button's icon comes from the icon theme through the icon engine's plugin, and
  // an empty box shows none: the first frame does without it.
  new AfterFirstFrame(*this, [this] { ui_->filterEdit->setClearButtonEnabled(true); });
  connect(ui_->filterEdit, &QLineEdit::textChanged, this,
          [this](const QString& text) { Tree().SetFilterText(text); });
  auto* focus = new QShortcut(QKeySequence::Find, this);
  connect(focus, &QShortcut::activated, this, [this] {
    ui_->filterEdit->setFocus(Qt::ShortcutFocusReason);
    ui_->filterEdit->selectAll();
  });
  auto* clear = new QShortcut(QKeySequence(Qt::Key_Escape), ui_->filterEdit);
  clear->setContext(Qt::WidgetShortcut);
  connect(clear, &QShortcut::activated, ui_->filterEdit, &QLineEdit::clear);
}

// What the view shows follows the settings: each file once, and the folder whose files mark
// the hits already downloaded.
void MainWindow::ShowSettingsInTree() {
  Tree().SetEachFileOnce(settings_.showEachFileOnce);
  if (ResultsModel* model = Tree().Model()) {
    model->SetDownloadMarks(settings_.downloadDir, settings_.nameTemplate,
                            ReadDownloadedLinks(DownloadedLinksPath()));
  }
}

void MainWindow::SetShowEachFileOnce(bool on) {
  if (settings_.showEachFileOnce == on) return;
  settings_.showEachFileOnce = on;
  ShowSettingsInTree();
  SaveConfig();
}

void MainWindow::Initialise(FirstRun firstRun, const std::optional<std::string>& configDir) {
  startDir_ = CurrentDirectory();
  configPlace_ = ChooseConfigPlace(startDir_, configDir);
  haveResults_ = false;
  // The engines come first: config.ini holds a switch for each of them.
  EngineTableResult engines = LoadEngineTable(configPlace_.dir);
  SetEngineTable(std::move(engines.engines));
  // Before a first run's welcome, which the passed-over file explains.
  ReportPassedOverConfig();
  LoadConfig(firstRun);
  ReportEngineFileProblems(engines.problems);
  remembered_ = RestoreRememberedState(*this);
  RestoreDownloads();
  ui_->listPathLabel->setFocus();
}

void MainWindow::ReportPassedOverConfig() {
  if (configPlace_.passedOver.empty()) return;
  Prompts().Message(
      this, MessageKind::Information, windowTitle(),
      UiText(strings::kForeignConfigLeft)
          .arg(PathToQString(configPlace_.passedOver), PathToQString(configPlace_.configPath)));
}

void MainWindow::ReportEngineFileProblems(const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  QStringList lines;
  for (const std::string& problem : problems) lines << ToQString(problem);
  Prompts().Message(this, MessageKind::Warning, windowTitle(),
                    UiText(strings::kEngineFileProblems).arg(lines.join('\n')));
}

ResultsTree& MainWindow::Tree() const {
  return *ui_->resultsTree;
}

void MainWindow::ShowListPath() {
  ui_->listPathLabel->setText(PathToQString(session_->ListPath()));
}

std::string MainWindow::ListDialogDir() const {
  const std::filesystem::path list(session_->ListPath());
  std::filesystem::path folder = list.parent_path();
  if (folder.empty()) return StartDir();
  if (folder.is_relative()) folder = std::filesystem::path(StartDir()) / folder;
  std::error_code error;
  return std::filesystem::is_directory(folder, error) ? folder.string() : StartDir();
}

void MainWindow::DiscardResults() {
  ui_->exportButton->setEnabled(false);
  haveResults_ = false;
  ShowRequestFailures(RequestCounts{});
}

void MainWindow::EnableSearchIfListNotEmpty() {
  if (!session_->ListText().empty()) ui_->searchButton->setEnabled(true);
}

void MainWindow::ReportFileError(const QString& what, const std::string& path,
                                 const std::string& reason) {
  Prompts().Message(this, MessageKind::Error, windowTitle(),
                    what.arg(PathToQString(path), ToQString(reason)));
}

void MainWindow::RebuildTermItems(std::string_view text) {
  session_->RebuildTerms(text);
  Tree().SetTermEncoding(ListEncodingOfTerms(*session_));
  ui_->progressBar->setValue(ui_->progressBar->minimum());
  // The run whose failures it told of has ended with its terms.
  ShowRequestFailures(RequestCounts{});
}

void MainWindow::OnBrowse() {
  FileDialogRequest request;
  request.filter = tr("Text Files (*.txt)");
  request.initialDir = PathToQString(ListDialogDir());
  std::optional<QString> chosen = Prompts().OpenFile(this, request);
  if (!chosen) return;

  OpenListFile(ChosenPathToBytes(*chosen));
}

bool MainWindow::OpenListFile(const std::string& path) {
  DiscardResults();
  const std::optional<std::string> error = OpenTermList(*session_, path);
  ShowListPath();
  if (error) {
    ReportFileError(UiText(strings::kListReadFailed), path, *error);
    return false;
  }
  Tree().SetTermEncoding(ListEncodingOfTerms(*session_));
  ui_->progressBar->setValue(ui_->progressBar->minimum());
  ui_->searchButton->setEnabled(true);
  return true;
}

void MainWindow::OnEditList() {
  ListEditorDialog editor(this);
  editor.SetText(session_->ListText());
  editor.setMinimumSize(QSize(256, 128));
  if (editor.exec() != QDialog::Accepted) return;

  session_->SetListText(editor.Text());
  DiscardResults();
  RebuildTermItems(session_->ListText());

  if (editor.SaveListChecked()) {
    FileDialogRequest request;
    request.filter = tr("Text file (*.txt)");
    request.defaultExtension = QStringLiteral("txt");
    request.initialDir = PathToQString(ListDialogDir());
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

// The hits shown stay unless the new settings could have found others; then the terms are
// shown bare again, ready for a new search.
void MainWindow::OnOptions() {
  OptionsDialog options(settings_, this);
  const bool accepted = options.exec() == QDialog::Accepted;
  if (options.LinksForgotten()) ForgetLinks();
  if (!accepted) return;

  if (FindsOtherHits(settings_, options.Values())) {
    DiscardResults();
    RebuildTermItems(session_->ListText());
    EnableSearchIfListNotEmpty();
  }
  settings_ = options.Values();
  queue_->SetLimit(settings_.maxDownloads);
  ShowSettingsInTree();
  SaveConfig();
}

// "Forget downloaded links": the record goes, and the marks it made with it.
void MainWindow::ForgetLinks() {
  if (std::optional<std::string> failure = ForgetDownloadedLinks(DownloadedLinksPath())) {
    ReportFileError(UiText(strings::kForgetLinksFailed), DownloadedLinksPath(), *failure);
  }
  ShowSettingsInTree();
}

void MainWindow::LoadConfig(FirstRun firstRun) {
  const std::string& path = configPlace_.configPath;
  StartSettings start = LoadStartSettings(path);
  settings_ = std::move(start.values);
  queue_->SetLimit(settings_.maxDownloads);
  ShowSettingsInTree();
  if (!start.readError.empty()) {
    ReportFileError(UiText(strings::kSettingsReadFailed), path, start.readError);
  }
  // First run: the defaults hold until the user applies the Options dialog, which writes
  // config.ini; cancelling either dialog writes nothing.
  if (!start.firstRun || firstRun == FirstRun::UseDefaults) return;
  WelcomeDialog setup(this);
  if (setup.exec() == QDialog::Accepted) OnOptions();
}

void MainWindow::SaveConfig() {
  const std::string& path = configPlace_.configPath;
  if (std::optional<std::string> error = WriteConfigAt(configPlace_, settings_)) {
    ReportFileError(tr("Could not save the settings to \"%1\":\n%2\n\n"
                       "The new settings are in use until Velmora ends."),
                    path, *error);
  }
}

void MainWindow::OnSearch() {
  ui_->searchButton->setEnabled(false);
  // A run searches the terms; when Search can be pressed they have just been rebuilt.
  const int terms = Results().TermCount();
  const int engines = settings_.EnabledEngineCount();
  // The bar keeps the full range, however many terms there are. A run without steps keeps
  // one it never takes: Qt draws a range of 0 to 0 as a busy indicator, not as an empty bar.
  ui_->progressBar->setRange(0, std::max(terms * engines, 1));
  ui_->progressBar->setValue(0);
  ShowRequestFailures(RequestCounts{});

  // The run takes the settings as they are now; Options rebuilds the terms, which ends it.
  session_->StartRun(RunSettingsOf(settings_));
}

void MainWindow::RunStepped(bool advance) {
  Tree().ChangedByRun();
  ui_->exportButton->setEnabled(true);
  haveResults_ = true;
  if (advance) {
    ui_->progressBar->setValue(ui_->progressBar->value() + 1);
    progressThrottle_->Changed();
  }
  // Failures are counted before the step that follows them is posted; a run without any
  // costs a step no more than an atomic read.
  if (session_->FailedRequests() > 0) ShowRequestFailures(session_->Requests());
}

void MainWindow::RunWaiting(const std::string& text) {
  ui_->progressBar->setFormat(text.empty() ? QStringLiteral("%p%") : QString::fromUtf8(text));
  ui_->progressBar->setTextVisible(!text.empty());
}

void MainWindow::ShowRequestFailures(const RequestCounts& requests) {
  failureGlances_.clear();
  for (const std::string& text : EngineFailureGlances(requests)) failureGlances_ << ToQString(text);
  QStringList lines;
  for (const std::string& text : EngineFailureTexts(requests)) lines << ToQString(text);
  // Each engine whole on a line of its own in the tooltip, for what a narrow window cuts off.
  QLabel* label = ui_->requestFailuresLabel;
  label->setToolTip(lines.join(QLatin1Char('\n')));
  label->setVisible(!lines.isEmpty());
  FitRequestFailures();
}

void MainWindow::FitRequestFailures() {
  QLabel* label = ui_->requestFailuresLabel;
  const QString lead = tr("Failed requests: ");
  const QString separator = QStringLiteral("  |  ");
  const QString whole =
      failureGlances_.isEmpty() ? QString() : lead + failureGlances_.join(separator);
  const QFontMetrics metrics = label->fontMetrics();
  if (metrics.horizontalAdvance(whole) <= label->width()) {
    label->setText(whole);
    return;
  }
  // Too long for one line: the width is shared out so that no engine is cut off whole by the
  // reasons of those before it. Engines whose text fits an equal share keep it whole, and
  // what they leave goes to the others, which are cut to equal shares of it.
  const auto count = static_cast<int>(failureGlances_.size());
  int room = label->width() - metrics.horizontalAdvance(lead) -
             (count - 1) * metrics.horizontalAdvance(separator);
  std::vector<int> widths;
  for (const QString& glance : failureGlances_) widths.push_back(metrics.horizontalAdvance(glance));
  std::vector<int> byWidth(widths.size());
  for (std::size_t at = 0; at < byWidth.size(); ++at) byWidth[at] = static_cast<int>(at);
  std::sort(byWidth.begin(), byWidth.end(), [&](int a, int b) { return widths[a] < widths[b]; });
  std::vector<int> shares(widths.size());
  int left = count;
  for (const int at : byWidth) {
    shares[at] = std::min(widths[at], std::max(room / left, 0));
    room -= shares[at];
    --left;
  }
  QStringList cut;
  for (int at = 0; at < count; ++at) {
    cut << metrics.elidedText(failureGlances_[at], Qt::ElideRight, shares[at]);
  }
  label->setText(lead + cut.join(separator));
}

velmora::TransfersWindow* MainWindow::TransfersForDownload() {
  if (auto* open = qobject_cast<velmora::TransfersWindow*>(transfersWnd_.data())) return open;
  // The player as it is when a row is played: Options may change it meanwhile.
  auto* window = OpenTransfersWindow(
      *queue_, [this] { return settings_.Player(); }, ScreenSizeOf(remembered_.transfersWindow));
  connect(window, &velmora::TransfersWindow::Closed, this, [this, window] {
    remembered_.transfersWindow = RememberedSize(*window);
    QMetaObject::invokeMethod(this, &MainWindow::OnTransfersClosed, Qt::QueuedConnection);
  });
  transfersWnd_ = window;
  return window;
}

void MainWindow::ShowTransfers() {
  velmora::TransfersWindow* window = TransfersForDownload();
  window->raise();
  window->activateWindow();
}

void MainWindow::OnTransfersClosed() {
  transfersWnd_ = nullptr;
}

// The record of downloaded links is kept for the marks; one that cannot be written costs the
// mark after a move only, so the download says nothing of it.
void MainWindow::RowEnded(int row) {
  const QueuedDownload& download = queue_->At(row);
  if (download.item.status != TransferStatus::Finished) return;
  AddDownloadedLink(DownloadedLinksPath(), download.item.url);
  if (ResultsModel* model = Tree().Model()) {
    model->FileArrived(download.item.destinationPath, download.item.url);
  }
}

// Where and how a download from the results goes, by the settings as they are now.
DownloadPlace MainWindow::CurrentDownloadPlace() {
  return DownloadPlace{this,
                       settings_.downloadDir,
                       [this] { return TransfersForDownload(); },
                       settings_.nameTemplate,
                       settings_.writeTags,
                       [this](const std::vector<int>& ids, const std::string& folder) {
                         desktop_->CommandAdded(ids, folder);
                       }};
}

void MainWindow::RestoreDownloads() {
  const std::string problem = queue_->RestoreState();
  if (!problem.empty()) {
    Prompts().Message(this, MessageKind::Warning, windowTitle(), ToQString(problem));
  }
  if (queue_->RowCount() > 0) {
    QMetaObject::invokeMethod(this, &MainWindow::ShowTransfers, Qt::QueuedConnection);
  }
}

// An open transfers window is asked first, as its own close would ask: while a row downloads
// the user may keep everything going; an idle one only closes. Then the queue stops every
// download, its partial files go and its state file is emptied: a normal end leaves nothing
// to go on from.
void MainWindow::CloseProcedure() {
  if (auto* open = qobject_cast<velmora::TransfersWindow*>(transfersWnd_.data())) {
    if (!open->CloseForShutdown()) return;
  } else if (queue_->AnyDownloading() && !Prompts().ConfirmCancelTransfers(this)) {
    return;
  }
  queue_->StopAll();
  // Stopped downloads remove their partial files as they end; the process waits for that,
  // but not for long: a worker that does not end in time is ended with the process.
  constexpr std::chrono::milliseconds kDownloadsEndLimit{1000};
  queue_->WaitForWorkersToEnd(kDownloadsEndLimit);
  SaveRememberedState(*this, remembered_);
  EndProcess(0);
}

void MainWindow::ShowAbout() {
  AboutDialog about(this);
  about.exec();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  resizer_.Reposition();
  FitRequestFailures();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The process ends only through the close procedure; the window itself never just closes.
  event->ignore();
  CloseProcedure();
}

// Window managers give no system menu to extend, so the window's own commands and the
// About entry are offered on a right-click of the window's background.
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("windowMenu"));
  menu.setSeparatorsCollapsible(false);
  QAction* restore = menu.addAction(tr("&Restore"), this, &QWidget::showNormal);
  restore->setEnabled(isMaximized() || isMinimized());
  menu.addAction(tr("Mi&nimize"), this, &QWidget::showMinimized);
  QAction* maximize = menu.addAction(tr("Ma&ximize"), this, &QWidget::showMaximized);
  maximize->setEnabled(!isMaximized());
  menu.addAction(tr("&Close"), this, &MainWindow::CloseProcedure);
  menu.addSeparator();
  menu.addAction(tr("File &Transfers"), this, &MainWindow::ShowTransfers)
      ->setObjectName(QStringLiteral("fileTransfersAction"));
  QAction* eachFileOnce =
      menu.addAction(tr("Show each file once"), this, [this](bool on) { SetShowEachFileOnce(on); });
  eachFileOnce->setObjectName(QStringLiteral("eachFileOnceAction"));
  eachFileOnce->setCheckable(true);
  eachFileOnce->setChecked(settings_.showEachFileOnce);
  // The results menu's own actions, acting on the tree's selection as there.
  menu.addSeparator();
  for (QAction* termCommand :
       {commands_->Actions().downloadBest, commands_->Actions().saveWanted}) {
    termCommand->setEnabled(haveResults_);
    menu.addAction(termCommand);
  }
  const QString about = UiText(strings::kAboutMenuEntry);
  if (!about.isEmpty()) {
    menu.addSeparator();
    menu.addAction(about, this, &MainWindow::ShowAbout)
        ->setObjectName(QStringLiteral("aboutAction"));
  }
  menu.exec(event->globalPos());
}

}  // namespace velmora
