#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "config/Settings.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/UserPrompts.h"

class QMenu;

namespace velmora::testing {

// Answers the windows' file dialogs, folder pickers and message boxes from queues, and
// records what was asked. An empty queue answers "cancelled".
class ScriptedPrompts : public UserPrompts {
 public:
  struct Message {
    MessageKind kind;
    QString title;
    QString text;
  };

  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<std::optional<QString>> folderAnswers;

  std::vector<FileDialogRequest> openRequests;
  std::vector<FileDialogRequest> saveRequests;
  std::vector<QString> folderPrompts;
  std::vector<QString> folderStartDirs;  // where each folder picker opened
  std::vector<Message> messages;
  std::deque<bool> playlistPromptAnswers;  // an empty queue answers "Cancel"
  int playlistPrompts = 0;
  std::deque<bool> cancelTransfersAnswers;  // "Yes" is true; an empty queue answers "Cancel"
  int cancelTransfersPrompts = 0;
  // The existing-file question of a download of several files: what it listed, and its
  // answers (an empty queue answers "Cancel").
  std::deque<ExistingFilesAnswer> existingFilesAnswers;
  std::vector<QStringList> existingFilesAsked;

  std::optional<QString> OpenFile(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> PickFolder(QWidget* owner, const QString& prompt,
                                    const QString& startDir) override;
  void Message(QWidget* owner, MessageKind kind, const QString& title,
               const QString& text) override;
  bool ConfirmOpenPlaylist(QWidget* owner) override;
  bool ConfirmCancelTransfers(QWidget* owner) override;
  ExistingFilesAnswer AskExistingFiles(QWidget* owner, const QString& folder,
                                       const QStringList& names) override;
};

// Runs action on the next modal dialog of the given class (or any, when className is empty)
// once it is shown. Call before the code that opens the dialog.
void WhenModal(const std::function<void(QWidget*)>& action, const char* className = nullptr);

// Runs action on the first popup menu that Qt shows while the watch exists (the application's
// active popup, looked for every few milliseconds). Create it before the code that opens the
// menu, which returns once the menu has closed; action must close it (choosing an entry or
// not).
class PopupWatch {
 public:
  explicit PopupWatch(std::function<void(QMenu*)> action);
  PopupWatch(const PopupWatch&) = delete;
  PopupWatch& operator=(const PopupWatch&) = delete;

  // Whether a popup was shown.
  bool Seen() const { return seen_; }

 private:
  QTimer timer_;
  bool seen_ = false;
};

// The texts of a menu's enabled entries, separators left out.
QStringList EnabledEntries(const QMenu& menu);
// Chooses the entry named choose with the keyboard, as a user would, or closes the menu when
// choose is empty; a name the menu lacks is a test failure, and the menu is closed.
void ChooseOrClose(QMenu& menu, const QString& choose);

// The main window's results commands: the tree's menu, double-click and keys.
ResultsCommands& CommandsOf(const MainWindow& window);

// Whether the window's progress bar is full: every engine of every term has reported.
bool ProgressBarFull(const MainWindow& window);

// Every visible button, check box, label and group box of window lies inside it (or the
// scroll area it is in) and is wide enough for its caption.
void ExpectCaptionsFit(QWidget* window);

// Presses the dialog's button with the given object name.
void ClickButton(QWidget* dialog, const char* objectName);

template <typename T>
T* Find(const QWidget* parent, const char* objectName) {
  T* found = parent->findChild<T*>(QString::fromLatin1(objectName));
  EXPECT_NE(found, nullptr) << "no control named " << objectName;
  return found;
}

// Gives every GUI test a fresh working directory (the start directory), fresh settings and
// list, scripted prompts, a recorded process end instead of a real one, and a home, cache,
// state, settings and data folder of its own (HOME, XDG_CACHE_HOME, XDG_STATE_HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME), so no hand-over playlist, remembered window, download
// state, setting or record of downloaded links reaches the user's.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes config.ini into the start directory so that start-up shows no first-run dialogs.
  void WriteConfig(const SettingsValues& values);
  std::string ConfigPath() const { return dir.File("config.ini"); }
  // Starts the main window on a config.ini holding values.
  void OpenMainWindow(const SettingsValues& values = SettingsValues::FirstRunDefaults());
  // The labels of the window's term items, in order.
  std::vector<std::string> TermLabels() const;
  // The term list's bytes as "Edit list" gives them to the editor (cancelled at once).
  std::string ListText() const;
  // The list's path as the window's label shows it ("" before any list), as UTF-8.
  std::string ShownListPath() const;
  // Opens text as the term list, as "Browse..." opens a file (list.txt in the start directory).
  void OpenListText(const std::string& text, const char* name = "list.txt");
  // Presses "Search". Its requests go to http_proxy; while the test has set none, to a
  // loopback port nothing listens on (for the rest of the test), so every fetch fails at once
  // and each term keeps its label and its hits, as with a search that finds nothing.
  void PressSearch();
  // Serves the run until the window shows its end: the progress bar is full once every
  // enabled engine of every term has reported.
  void WaitForTheRunsEnd();
  // Both: the window as a search leaves it.
  void SearchToTheEnd();

  TempDir dir;
  // HOME; XDG_CACHE_HOME, XDG_STATE_HOME, XDG_CONFIG_HOME and XDG_DATA_HOME are its
  // "cache", "state", "config" and "data" folders, not made in advance.
  TempDir homeDir;
  std::string CacheDir() const { return homeDir.File("cache/velmora"); }
  std::string StateDir() const { return homeDir.File("state/velmora"); }
  // Where the settings live when the start directory has no config.ini.
  std::string XdgConfigPath() const { return homeDir.File("config/velmora/config.ini"); }
  std::unique_ptr<MainWindow> window;
  ScriptedPrompts prompts;
  std::vector<int> endedWith;

 private:
  std::string previousDir_;
  std::optional<ScopedEnv> homeEnv_, cacheEnv_, stateEnv_, configEnv_, dataEnv_;
  std::optional<ScopedEnv> proxyEnv_, noProxyEnv_, noProxyUpperEnv_;  // set by PressSearch
};

}  // namespace velmora::testing
