/*
 * Drives the main window in tests without a user. ScriptedPrompts records each question and
 * answers it from a queue, while WhenModal and PopupWatch poll with timers, so that they can act
 * while a dialog or menu runs its own event loop. GuiTest::SetUp moves the process into temporary
 * directories and installs the prompts and the process ender; a test then opens a window and a
 * list and runs a search, and TearDown takes the window down before what it depends on.
 * ExpectCaptionsFit checks a window's layout on its own.
 */
#include "support/GuiTestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/ListEditorDialog.h"
#include "app/ProcessEnd.h"
#include "app/ResultsCommands.h"
#include "config/ConfigFile.h"
#include "search/ResultsTree.h"
#include "support/LoopbackProxy.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

// The next scripted answer; an empty queue answers "cancelled".
std::optional<QString> NextAnswer(std::deque<std::optional<QString>>& answers) {
  // An empty queue and a queued nullopt both answer "cancelled", but the queued one is used up, so
  // a test can script a cancel between two paths.
  if (answers.empty()) return std::nullopt;
  const bool given = answers.front().has_value();
  // The path is copied out first, because pop_front destroys the entry it is read from.
  const QString path = given ? *answers.front() : QString();
  answers.pop_front();
  return given ? std::optional<QString>(path) : std::nullopt;
}

// The next scripted yes-or-no answer; an empty queue answers "Cancel".
bool NextYes(std::deque<bool>& answers) {
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<QString> ScriptedPrompts::OpenFile(QWidget*, const FileDialogRequest& request) {
  // Recorded before the answer is taken, so a test can look at the request even when the answer is
  // "cancelled".
  openRequests.push_back(request);
  return NextAnswer(openAnswers);
}

std::optional<QString> ScriptedPrompts::SaveFile(QWidget*, const FileDialogRequest& request) {
  saveRequests.push_back(request);
  return NextAnswer(saveAnswers);
}

std::optional<QString> ScriptedPrompts::PickFolder(QWidget*, const QString& prompt,
                                                   const QString& startDir) {
  // The two lists grow together, so the same index in both belongs to the same call.
  folderPrompts.push_back(prompt);
  folderStartDirs.push_back(startDir);
  return NextAnswer(folderAnswers);
}

void ScriptedPrompts::Message(QWidget*, MessageKind kind, const QString& title,
                              const QString& text) {
  // Nothing is shown and the call returns at once, so a message cannot hold up a test.
  messages.push_back({kind, title, text});
}

bool ScriptedPrompts::ConfirmOpenPlaylist(QWidget*) {
  ++playlistPrompts;
  return NextYes(playlistPromptAnswers);
}

bool ScriptedPrompts::ConfirmCancelTransfers(QWidget*) {
  ++cancelTransfersPrompts;
  return NextYes(cancelTransfersAnswers);
}

ExistingFilesAnswer ScriptedPrompts::AskExistingFiles(QWidget*, const QString&,
                                                      const QStringList& names) {
  existingFilesAsked.push_back(names);
  // With no answer scripted the files are neither kept nor replaced by default: the answer is
  // Cancel, as for the other prompts.
  if (existingFilesAnswers.empty()) return ExistingFilesAnswer::Cancel;
  const ExistingFilesAnswer answer = existingFilesAnswers.front();
  existingFilesAnswers.pop_front();
  return answer;
}

// Returns at once; the action runs later, from the event loop. Call it before the step that opens
// the dialog, since that step may not return until the dialog closes, and keep whatever the action
// refers to alive until then. A class name must be the full one with its namespace, and a subclass
// does not match it.
void WhenModal(const std::function<void(QWidget*)>& action, const char* className) {
  // The timer has to outlive this function, so it is on the heap and deletes itself in either
  // branch below.
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  const QString wanted = className ? QString::fromLatin1(className) : QString();
  QObject::connect(timer, &QTimer::timeout, [=] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool matches =
        modal && modal->isVisible() &&
        (wanted.isEmpty() || QString::fromLatin1(modal->metaObject()->className()) == wanted);
    if (matches) {
      // Stopped before the action, which may run an event loop of its own, where the timer would
      // otherwise fire again. The deletion is deferred because this code runs inside the timer's
      // own signal.
      timer->stop();
      timer->deleteLater();
      action(modal);
    } else if (clock->elapsed() > 10000) {
      // After ten seconds the test fails, and a modal dialog that is not the wanted one is
      // rejected, so that its event loop ends and the test can go on.
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal dialog " << wanted.toStdString() << " appeared";
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  });
  timer->start(5);
}

// The timer is a member, so the polling ends with the watch. There is no time limit here: seen_
// tells the test whether a menu came up.
PopupWatch::PopupWatch(std::function<void(QMenu*)> action) {
  QObject::connect(&timer_, &QTimer::timeout, [this, action = std::move(action)] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return;
    // Stopped first, so that the action runs once even if it keeps the event loop going.
    timer_.stop();
    seen_ = true;
    action(menu);
  });
  timer_.start(5);
}

QStringList EnabledEntries(const QMenu& menu) {
  QStringList enabled;
  for (QAction* action : menu.actions()) {
    if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
  }
  return enabled;
}

// An empty choice just closes the menu. Otherwise the text must equal the entry's whole text, a
// mnemonic's ampersand included.
void ChooseOrClose(QMenu& menu, const QString& choose) {
  for (QAction* action : menu.actions()) {
    if (!choose.isEmpty() && action->text() == choose) {
      // The entry is made current and Return is sent to the menu, so the choice goes through the
      // menu's own key handling, as a user's would.
      menu.setActiveAction(action);
      QTest::keyClick(&menu, Qt::Key_Return);
      return;
    }
  }
  // Reached when nothing was chosen. A wanted entry that is missing fails the test, and the menu
  // is closed all the same so that its event loop can end.
  EXPECT_TRUE(choose.isEmpty()) << "no entry " << choose.toStdString();
  menu.close();
}

ResultsCommands& CommandsOf(const MainWindow& window) {
  auto* commands = window.Tree().findChild<ResultsCommands*>();
  // The result is a reference, so there is no null to return. It is good for as long as the
  // window's tree lives.
  if (!commands) throw std::logic_error("the results tree has no commands");
  return *commands;
}

bool ProgressBarFull(const MainWindow& window) {
  const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
  return bar && bar->value() == bar->maximum();
}

void ClickButton(QWidget* dialog, const char* objectName) {
  if (auto* button = Find<QPushButton>(dialog, objectName)) button->click();
}

void GuiTest::SetUp() {
  char buffer[PATH_MAX];
  previousDir_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
  // If this fails the test body is not run, but TearDown is; resetting settings that were not made
  // does nothing.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // These variables are the process's own, so they are set before a test opens a window, which
  // then finds its home and its XDG directories under homeDir.
  homeEnv_.emplace("HOME", homeDir.path());
  cacheEnv_.emplace("XDG_CACHE_HOME", homeDir.File("cache"));
  dataEnv_.emplace("XDG_DATA_HOME", homeDir.File("data"));
  stateEnv_.emplace("XDG_STATE_HOME", homeDir.File("state"));
  configEnv_.emplace("XDG_CONFIG_HOME", homeDir.File("config"));
  SetPrompts(&prompts);
  // A request to end the program becomes an entry in endedWith, and the test process goes on. The
  // function holds this fixture's address, so TearDown has to take it out again.
  SetProcessEnder([this](int code) { endedWith.push_back(code); });
}

void GuiTest::TearDown() {
  window.reset();  // its search workers end before their proxy setting goes
  noProxyUpperEnv_.reset();
  noProxyEnv_.reset();
  proxyEnv_.reset();
  // The prompts are a member of the fixture, so the program must let go of them before the fixture
  // is destroyed.
  SetPrompts(nullptr);
  SetProcessEnder({});
  stateEnv_.reset();
  configEnv_.reset();
  cacheEnv_.reset();
  homeEnv_.reset();
  if (chdir(previousDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previousDir_;
}

void GuiTest::WriteConfig(const SettingsValues& values) {
  testing::WriteFile(ConfigPath(), FormatConfigText(values));
}

void GuiTest::OpenMainWindow(const SettingsValues& values) {
  WriteConfig(values);
  // The window before goes first, as at a real start: one window's queue holds the
  // download state at a time.
  window.reset();
  // Assignment alone would build the new window before destroying the old one, which is why the
  // reset above is a step of its own.
  window = std::make_unique<MainWindow>();
  window->Initialise();
}

std::vector<std::string> GuiTest::TermLabels() const {
  return testing::TermLabels(window->Results());
}

std::string GuiTest::ListText() const {
  std::string text;
  bool opened = false;
  // The action has to wait before the click below, because the editor is modal. It writes to
  // locals that are read right after the click.
  WhenModal(
      [&](QWidget* modal) {
        if (auto* editor = qobject_cast<ListEditorDialog*>(modal)) {
          // Untouched, the editor gives the list back byte for byte.
          text = editor->Text();
          opened = true;
        }
        // Closes the dialog without accepting it, whether or not it was the editor.
        static_cast<QDialog*>(modal)->reject();
      },
      "velmora::ListEditorDialog");
  if (auto* edit = Find<QPushButton>(window.get(), "editListButton")) edit->click();
  EXPECT_TRUE(opened) << "the list editor did not open";
  return text;
}

std::string GuiTest::ShownListPath() const {
  const auto* label = Find<QLabel>(window.get(), "listPathLabel");
  return label ? label->text().toStdString() : std::string();
}

void GuiTest::OpenListText(const std::string& text, const char* name) {
  testing::WriteFile(dir.File(name), text);
  EXPECT_TRUE(window->OpenListFile(dir.File(name)));
}

void GuiTest::PressSearch() {
  // A test that has set its own http_proxy keeps it. Otherwise the search is sent to a closed port
  // on this machine, where connections are refused, and both spellings of no_proxy are cleared,
  // since a host listed there would go round the proxy.
  const char* proxy = std::getenv("http_proxy");
  if (proxy == nullptr || *proxy == '\0') {
    proxyEnv_.emplace("http_proxy", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    noProxyEnv_.emplace("no_proxy", std::nullopt);
    noProxyUpperEnv_.emplace("NO_PROXY", std::nullopt);
  }
  auto* search = Find<QPushButton>(window.get(), "searchButton");
  ASSERT_NE(search, nullptr);
  // A click on a disabled button does nothing, and the wait for the run's end would then last its
  // full minute.
  ASSERT_TRUE(search->isEnabled()) << "Search cannot be pressed";
  search->click();
}

void GuiTest::WaitForTheRunsEnd() {
  // The wait runs the event loop, so the window can go on updating its bar, and gives up after 60
  // seconds. A bar that is already full ends it at once.
  ASSERT_TRUE(QTest::qWaitFor([this] { return ProgressBarFull(*window); }, 60000))
      << "the run did not end";
}

void GuiTest::SearchToTheEnd() {
  PressSearch();
  // A failed ASSERT leaves just the function it stands in, so PressSearch returns here normally
  // and its failure has to be asked for.
  if (!HasFatalFailure()) WaitForTheRunsEnd();
}

namespace {

// What a control must lie inside: the content of the scroll area it is in (which may be
// taller than the window, and scrolls), else the window; nullptr for a scroll area's content
// itself.
QWidget* ContainerOf(QWidget* window, QWidget* control) {
  for (QWidget* up = control->parentWidget(); up != nullptr && up != window;
       up = up->parentWidget()) {
    // The nearest scroll area around the control decides. For a label in its content the climb
    // passes the content and the viewport, reaches the area and returns the content. Parts of the
    // area outside the content, such as its scroll bars, climb on.
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
      if (control == scroll->widget()) return nullptr;
      if (scroll->widget() != nullptr && scroll->widget()->isAncestorOf(control)) {
        return scroll->widget();
      }
    }
  }
  return window;
}

}  // namespace

// Every visible button, check box, label and group box lies inside the window (or the
// scroll area it is in) and is wide enough for its caption.
void ExpectCaptionsFit(QWidget* window) {
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (!control->isVisible()) continue;
    if (QWidget* container = ContainerOf(window, control)) {
      // The control's position is relative to its parent, so it is mapped into the container's
      // coordinates before the two rectangles are compared.
      const QRect area(control->mapTo(container, QPoint(0, 0)), control->size());
      EXPECT_TRUE(container->rect().contains(area)) << control->objectName().toStdString();
    }

    QString caption;
    // The room is the width less a fixed allowance for what is drawn beside the text: a push
    // button 100 pixels wide leaves 92 for its caption, a check box of that width 76, a group box
    // 84. A label that wraps gives no caption here, because its text may take several lines.
    int room = control->width();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      caption = button->text();
      room -= qobject_cast<QPushButton*>(control) ? 8 : 24;  // frame, or the check mark
    } else if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap()) {
      caption = label->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
      caption = group->title();
      room -= 16;
    }
    // The ampersand marks the shortcut letter and is not drawn, so it must not count towards the
    // width.
    caption.remove(QLatin1Char('&'));
    if (caption.isEmpty()) continue;
    EXPECT_LE(control->fontMetrics().horizontalAdvance(caption), room)
        << control->objectName().toStdString() << " is too narrow for '" << caption.toStdString()
        << "'";
  }
}

}  // namespace velmora::testing
