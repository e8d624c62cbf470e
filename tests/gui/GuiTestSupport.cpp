/*
 * Lets GUI tests run without a person at the screen. File and folder prompts take their answers
 * from queues filled by the test and record what was asked, while WhenModal acts on real modal
 * dialogs from a timer. GuiTest installs these replacements in SetUp, along with a temporary
 * working directory and reset global state, and TearDown takes the replacements out again.
 */
#include "GuiTestSupport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <climits>
#include <memory>

#include "app/AppState.h"
#include "app/ProcessEnd.h"
#include "config/ConfigFile.h"

namespace velmora::testing {

// The request is recorded even when no answer is queued; an empty queue returns nullopt, as if the
// user had cancelled.
std::optional<QString> ScriptedPrompts::OpenFile(QWidget*, const FileDialogRequest& request) {
  openRequests.push_back(request);
  if (openAnswers.empty()) return std::nullopt;
  auto answer = openAnswers.front();
  openAnswers.pop_front();
  return answer;
}

std::optional<QString> ScriptedPrompts::SaveFile(QWidget*, const FileDialogRequest& request) {
  saveRequests.push_back(request);
  if (saveAnswers.empty()) return std::nullopt;
  auto answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
}

std::optional<QString> ScriptedPrompts::PickFolder(QWidget*, const QString& prompt,
                                                   const QString&) {
  folderPrompts.push_back(prompt);
  if (folderAnswers.empty()) return std::nullopt;
  auto answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

void ScriptedPrompts::Message(QWidget*, MessageKind kind, const QString& title,
                              const QString& text) {
  messages.push_back({kind, title, text});
}

// Call this before the code that opens the dialog: the timer fires from the dialog's own event
// loop, while the caller is blocked. A null className accepts any visible modal widget; otherwise
// the class name must match exactly, so a subclass with its own meta-object does not count.
void WhenModal(const std::function<void(QWidget*)>& action, const char* className) {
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
      // Stopped before the action runs, since the action may start another event loop in which the
      // next tick would run it again. Deletion is deferred because this is the timer's own signal.
      timer->stop();
      timer->deleteLater();
      action(modal);
    } else if (clock->elapsed() > 10000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal dialog " << wanted.toStdString() << " appeared";
      // Closing whatever dialog is open lets the blocked test go on and fail instead of hanging.
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  });
  timer->start(5);
}

void ClickButton(QWidget* dialog, const char* objectName) {
  if (auto* button = Find<QPushButton>(dialog, objectName)) button->click();
}

// The settings, list text and window pointers are globals that outlast a test, so they are reset
// here.
void GuiTest::SetUp() {
  char buffer[PATH_MAX];
  previousDir_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  SetPrompts(&prompts);
  // Records the exit code instead of ending the test process. The lambda holds this fixture, so
  // TearDown must remove it before the fixture is destroyed.
  SetProcessEnder([this](int code) { endedWith.push_back(code); });
  Settings.Store(SettingsValues{});
  listText.clear();
  transfersWnd = nullptr;
  transfersDlg = nullptr;
}

void GuiTest::TearDown() {
  SetPrompts(nullptr);
  SetProcessEnder({});
  if (chdir(previousDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previousDir_;
}

void GuiTest::WriteConfig(const SettingsValues& values) {
  testing::WriteFile(ConfigPath(), FormatConfigText(values));
}

}  // namespace velmora::testing
