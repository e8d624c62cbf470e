// What the desktop is told of the downloads, over real D-Bus: the test runs under a session
// bus of its own (dbus-run-session with tests/app/test-session-bus.conf), on which
// RecordingDesktopServices plays the notification service and the portal's Inhibit.
#include <QApplication>
#include <QDBusObjectPath>
#include <QMenu>
#include <QTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "RecordingDesktopServices.h"
#include "app/DesktopTexts.h"
#include "app/MainWindow.h"
#include "app/ResultsCommands.h"
#include "app/VelmoraVersion.h"
#include "downloads/TransfersTestSupport.h"
#include "search/ResultsTree.h"
#include "support/RecordingProgram.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

// A session bus that takes a connection and never says a word: a client that waits for its
// answer waits as long as the client lets it.
class SilentBus {
 public:
  explicit SilentBus(const std::string& path) : path_(path) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             listen(listener_, 4) == 0;
    if (bound_) thread_ = std::thread([this] { Serve(); });
  }
  ~SilentBus() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }

  bool Bound() const { return bound_; }
  std::string Address() const { return "unix:path=" + path_; }
  // A client has connected, and has not hung up since.
  bool ClientConnected() const { return connected_.load(); }
  bool ClientWaiting() const { return connected_.load() && !hungUp_.load(); }

 private:
  // Reads (and drops) what the client says, until it hangs up or the bus goes.
  void Serve() {
    int client = -1;
    while (!stop_.load()) {
      pollfd watched{client < 0 ? listener_ : client, POLLIN, 0};
      if (poll(&watched, 1, 20) <= 0) continue;
      if (client < 0) {
        client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        connected_.store(client >= 0);
        continue;
      }
      char bytes[256];
      if (read(client, bytes, sizeof bytes) <= 0) {
        hungUp_.store(true);
        break;
      }
    }
    if (client >= 0) close(client);
  }

  std::string path_;
  int listener_ = -1;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> hungUp_{false};
  std::thread thread_;
};

class DesktopSignalsTest : public TransfersTest {
 protected:
  void SetUp() override {
    TransfersTest::SetUp();
    ASSERT_EQ(mkdir(Music().c_str(), 0755), 0);
    SettingsValues values = window->CurrentSettings();
    values.downloadDir = Music();
    OpenMainWindow(values);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    OpenListText("Marlow Vance\r\n");
    AddHits(window->Results(), 0,
            {{245, "Lights", Url("/a/lights.mp3"), 0},
             {100, "Tide", Url("/held-whole/tide.mp3"), 1},
             {90, "Gone", Url("/missing/gone.mp3"), 2},
             {80, "Moon", Url("/held-whole/moon.mp3"), 3}});
    window->Tree().expandAll();
    SearchToTheEnd();
    QCoreApplication::processEvents();
  }

  std::string Music() const { return dir.File("music"); }
  ResultsTree& Tree() const { return window->Tree(); }
  TreeItem Hit(int row) const { return window->Results().HitAt(0, row); }
  TransfersWindow* Transfers() const {
    return qobject_cast<TransfersWindow*>(window->TransfersWindow());
  }

  // Selects the hits and chooses "Download" from the menu of the first: one hit asks for its
  // file's name (answered with its proposal in the music folder), several for the folder.
  void Download(std::initializer_list<int> rows) {
    if (rows.size() == 1) {
      const SearchResult hit = window->Results().GetRecord(Hit(*rows.begin())).value();
      prompts.saveAnswers = {QString::fromStdString(Music() + "/" + hit.title + ".mp3")};
    } else {
      prompts.folderAnswers = {QString::fromStdString(Music())};
    }
    Tree().Select(Hit(*rows.begin()));
    for (int row : rows) {
      if (row == *rows.begin()) continue;
      QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                        Tree().LabelRect(Hit(row)).center());
    }
    PopupWatch watch([](QMenu* menu) { ChooseOrClose(*menu, "Download"); });
    const QPoint at = Tree().LabelRect(Hit(*rows.begin())).center();
    CommandsOf(*window).OnRclickResultsTree(at, Tree().viewport()->mapToGlobal(at));
    ASSERT_TRUE(watch.Seen());
    ASSERT_NE(Transfers(), nullptr);
    Watch(Transfers());
  }

  // The download command brings the transfers window to the front; then the user turns to
  // another program, while the held downloads still wait.
  void TurnAwayOnceTheTransfersWindowIsActive() {
    ASSERT_TRUE(QTest::qWaitForWindowActive(Transfers()));
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
  }

  // The window's background menu, choosing entry.
  void ChooseFromWindowMenu(const QString& entry) {
    PopupWatch watch([&](QMenu* menu) { ChooseOrClose(*menu, entry); });
    const QPoint background(window->width() - 20, 40);
    QContextMenuEvent event(QContextMenuEvent::Mouse, background, window->mapToGlobal(background));
    QApplication::sendEvent(window.get(), &event);
    ASSERT_TRUE(watch.Seen());
    QCoreApplication::processEvents();
  }

  // Lets the held answers of the URLs go, once each has been asked for.
  void ReleaseOnceAsked(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return Requested(Url(path)); }, 30000)) << path;
    }
    ReleaseHeld();
  }
};

// With the desktop's services on the test's own session bus.
class DesktopServicesTest : public DesktopSignalsTest {
 protected:
  void SetUp() override {
    DesktopSignalsTest::SetUp();
    ASSERT_TRUE(services.Ready()) << "the test's own session bus (dbus-run-session)";
  }

  bool WaitForNotifications(std::size_t count) {
    return QTest::qWaitFor([&] { return services.notifications.size() >= count; }, 30000);
  }

  RecordingDesktopServices services;
};

// The notification's text in English, as the C locale (the tests') leaves it.
TEST(DownloadsEndedMessageTest, CountsAreWrittenWithTheirNounsNumberForm) {
  struct Case {
    std::size_t downloaded, failed;
    const char* text;
  };
  for (const Case& one :
       {Case{12, 1, "12 files downloaded, 1 failed"}, Case{1, 0, "1 file downloaded, 0 failed"},
        Case{0, 1, "0 files downloaded, 1 failed"}, Case{2, 3, "2 files downloaded, 3 failed"},
        Case{21, 0, "21 files downloaded, 0 failed"}}) {
    EXPECT_EQ(DownloadsEndedMessage(one.downloaded, one.failed).toStdString(), one.text);
  }
}

// Three hits: the first finishes and the third fails while the window is in front; the
// second, held, ends after the user turned away. One notification, as the last row ends,
// names the command's counts, with the program's name and icon and the folder's action.
TEST_F(DesktopServicesTest, OneNotificationTellsTheCountsWhenTheCommandsLastRowEnds) {
  Download({0, 1, 2});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 2, "error"));
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/tide.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "finished"));
  ASSERT_TRUE(WaitForNotifications(1));
  const RecordingDesktopServices::Notification& shown = services.notifications[0];
  EXPECT_EQ(shown.summary.toStdString(), "2 files downloaded, 1 failed");
  EXPECT_EQ(shown.body, QString());
  EXPECT_EQ(shown.appName, QStringLiteral("Velmora"));
  // The installed icon's and desktop entry's name.
  EXPECT_EQ(shown.appIcon, QStringLiteral("org.velmora.Velmora"));
  EXPECT_EQ(shown.appIcon, QString::fromLatin1(kVelmoraAppId));
  EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(), "org.velmora.Velmora");
  EXPECT_EQ(shown.replacesId, 0u);
  EXPECT_EQ(shown.actions, (QStringList{"default", "Open folder", "open-folder", "Open folder"}));

  // Another command, of one hit: its own notification, in the singular.
  Download({3});
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/moon.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 3, "finished"));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(services.notifications[1].summary.toStdString(), "1 file downloaded, 0 failed");
  EXPECT_EQ(services.notifications.size(), 2u);
}

// The user sees the downloads end while a window of the program is active: nothing is shown.
// A later command, ended while the user looks elsewhere, is the only one told: the program's
// calls reach the service in the order it made them.
TEST_F(DesktopServicesTest, NoNotificationWhileAWindowOfTheProgramIsActive) {
  Download({0, 2});
  ASSERT_TRUE(QTest::qWaitForWindowActive(Transfers()));
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "error"));
  ASSERT_NE(QApplication::activeWindow(), nullptr);

  Download({1});
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/tide.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 2, "finished"));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(services.notifications[0].summary.toStdString(), "1 file downloaded, 0 failed");
  EXPECT_EQ(services.notifications.size(), 1u);
}

// A row cancelled from its menu ends its part of the command, counted neither way: the
// command is told when its other row ends.
TEST_F(DesktopServicesTest, ACancelledRowEndsItsPartUncounted) {
  Download({1, 3});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Requested(Url("/held-whole/tide.mp3")); }, 30000));
  RightClickRow(Transfers(), 0, QStringLiteral("Cancel"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "cancelled"));
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  ReleaseOnceAsked({"/held-whole/moon.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "finished"));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(services.notifications[0].summary.toStdString(), "1 file downloaded, 0 failed");
}

// "Download best of each term" saves into the default download directory, asking nothing:
// its rows are one command, told when the last of them ends.
TEST_F(DesktopServicesTest, DownloadingTheBestOfEachTermIsOneCommand) {
  OpenListText("Marlow Vance - Tide\r\nAnn Petrel - Moon\r\n");
  AddHits(window->Results(), 0, {{200, "Marlow Vance - Tide", Url("/held-whole/tide.mp3"), 0}});
  AddHits(window->Results(), 1, {{200, "Ann Petrel - Moon", Url("/missing/moon.mp3"), 0}});
  Tree().expandAll();
  SearchToTheEnd();
  QCoreApplication::processEvents();
  ASSERT_NO_FATAL_FAILURE(ChooseFromWindowMenu(QStringLiteral("Download &best of each term")));
  EXPECT_TRUE(prompts.folderPrompts.empty());
  ASSERT_NE(Transfers(), nullptr);
  Watch(Transfers());
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "error"));
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/tide.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(services.notifications[0].summary.toStdString(), "1 file downloaded, 1 failed");
  EXPECT_EQ(services.notifications.size(), 1u);
}

// Closing "File Transfers" stops its downloads (none was past connecting, so nothing is
// asked): their command ends untold, though the user looks elsewhere, and the computer may
// sleep again. The window comes back over the same rows, and a later command is told.
TEST_F(DesktopServicesTest, ClosingFileTransfersEndsItsCommandsUntoldAndLetsTheComputerSleep) {
  Download({0, 1, 2});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 2, "error"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Requested(Url("/held-whole/tide.mp3")); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services.inhibitions.empty(); }, 30000));
  QApplication::setActiveWindow(nullptr);
  Transfers()->OnCancel();
  EXPECT_EQ(prompts.cancelTransfersPrompts, 0) << "no row was downloading";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Transfers() == nullptr; }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services.closedRequests.isEmpty(); }, 30000));
  EXPECT_EQ(services.closedRequests, QStringList{services.inhibitions[0].handle});
  ReleaseHeld();  // the stopped request's answer goes to nobody

  window->ShowTransfers();
  ASSERT_NE(Transfers(), nullptr);
  EXPECT_TRUE(WaitForStatus(Transfers(), 1, "cancelled"));
  Download({3});
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/moon.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 3, "finished"));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(services.notifications[0].summary.toStdString(), "1 file downloaded, 0 failed")
      << "the closed window's command (1 downloaded, 1 failed) was not told";
  EXPECT_EQ(services.notifications.size(), 1u);
}

// Both the notification itself and its button open the command's folder with xdg-open; an
// id the program did not show opens nothing.
TEST_F(DesktopServicesTest, TheNotificationsActionOpensTheFolder) {
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("opener-calls"));
  RecordingProgram opener(dir.File("bin/xdg-open"), dir.File("opener-calls"));
  PathPrefix path(dir.File("bin"));
  Download({0, 1});
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/tide.mp3"});
  ASSERT_TRUE(WaitForNotifications(1));
  const uint id = services.notifications[0].id;

  // The program hears the service's signals on the GUI thread: the event loop runs while
  // the stand-in's calls are awaited.
  const auto opened = [&](std::size_t count) {
    return QTest::qWaitFor([&] { return opener.Calls().size() >= count; }, 30000);
  };
  services.InvokeAction(id + 1, QStringLiteral("open-folder"));
  services.InvokeAction(id, QStringLiteral("open-folder"));
  ASSERT_TRUE(opened(1));
  EXPECT_EQ(opener.NextCall(), RecordingProgram::Call{Music()});
  services.InvokeAction(id, QStringLiteral("default"));
  ASSERT_TRUE(opened(2));
  EXPECT_EQ(opener.NextCall(), RecordingProgram::Call{Music()});
  EXPECT_EQ(opener.Calls().size(), 2u) << "nothing for an id the program did not show";
}

// Held while a download runs, the portal's request is closed when the last download ends; a
// later download takes a new one.
TEST_F(DesktopServicesTest, SleepIsInhibitedWhileADownloadRunsAndReleasedAfter) {
  Download({1, 3});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services.inhibitions.empty(); }, 30000));
  const RecordingDesktopServices::Inhibition& held = services.inhibitions[0];
  EXPECT_EQ(held.flags, 4u) << "suspend";
  EXPECT_EQ(held.options.value(QStringLiteral("reason")).toString(), "Downloading files");
  EXPECT_EQ(held.window, QString());
  // The lock is asked for as the rows start, which may be before their requests arrive.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Requested(Url("/held-whole/tide.mp3")); }, 30000));
  EXPECT_TRUE(services.closedRequests.isEmpty());

  ReleaseOnceAsked({"/held-whole/tide.mp3", "/held-whole/moon.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "finished"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services.closedRequests.isEmpty(); }, 30000));
  EXPECT_EQ(services.closedRequests, QStringList{services.inhibitions[0].handle});
  EXPECT_EQ(services.inhibitions.size(), 1u) << "one request for both downloads";

  Download({0});
  ASSERT_TRUE(WaitForStatus(Transfers(), 2, "finished"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return services.closedRequests.size() == 2; }, 30000));
  ASSERT_EQ(services.inhibitions.size(), 2u);
  EXPECT_EQ(services.closedRequests[1], services.inhibitions[1].handle);
}

// The program's close stops the downloads, and the computer may sleep again.
TEST_F(DesktopServicesTest, ClosingTheProgramReleasesTheInhibitor) {
  Download({1});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services.inhibitions.empty(); }, 30000));
  window->CloseProcedure();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services.closedRequests.isEmpty(); }, 30000));
  EXPECT_EQ(services.closedRequests, QStringList{services.inhibitions[0].handle});
}

// No portal on the session bus, a logind on a system bus of the test's own.
class LogindTest : public DesktopSignalsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(logind.Ready()) << "dbus-daemon for the test's system bus";
    systemBus.emplace("DBUS_SYSTEM_BUS_ADDRESS", logind.Address());
    DesktopSignalsTest::SetUp();
  }
  void TearDown() override {
    DesktopSignalsTest::TearDown();
    systemBus.reset();
  }

  RecordingLogind logind{QStringLiteral(VELMORA_TEST_BUS_CONFIG)};
  std::optional<ScopedEnv> systemBus;
};

// Where no portal answers, logind's lock is taken while a download runs and closed when the
// last ends; a later download takes a new one, which the program's close lets go.
TEST_F(LogindTest, WithoutAPortalLogindsLockIsHeldWhileADownloadRuns) {
  Download({1, 3});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logind.calls.empty(); }, 30000));
  const RecordingLogind::Call& call = logind.calls[0];
  EXPECT_EQ(call.what, "sleep");
  EXPECT_EQ(call.who, "Velmora");
  EXPECT_EQ(call.why, "Downloading files");
  EXPECT_EQ(call.mode, "block");
  // The lock is asked for as the rows start, which may be before their requests arrive.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Requested(Url("/held-whole/tide.mp3")); }, 30000));
  EXPECT_FALSE(logind.Released(0)) << "held while the downloads wait";

  ReleaseOnceAsked({"/held-whole/tide.mp3", "/held-whole/moon.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "finished"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return logind.Released(0); }, 30000));
  EXPECT_EQ(logind.calls.size(), 1u) << "one lock for both downloads";

  Download({1});  // held again, until the program closes
  ASSERT_TRUE(QTest::qWaitFor([&] { return logind.calls.size() == 2; }, 30000));
  EXPECT_FALSE(logind.Released(1));
  window->CloseProcedure();
  EXPECT_TRUE(QTest::qWaitFor([&] { return logind.Released(1); }, 30000));
}

// No session bus at all: the downloads run and end as ever, and nothing is said.
TEST_F(DesktopSignalsTest, WithoutASessionBusNothingIsToldAndNothingGoesWrong) {
  ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.File("no-bus"));
  Download({1, 2});
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/tide.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "error"));
  Download({0});
  ASSERT_TRUE(WaitForStatus(Transfers(), 2, "finished"));
  EXPECT_TRUE(prompts.messages.empty());
  window->CloseProcedure();
}

// A bus that takes the connection and never answers: the whole download runs and ends, and
// its end is judged, while the program's connection still waits for the bus's first word.
TEST_F(DesktopSignalsTest, ABusThatNeverAnswersHoldsNothingUp) {
  SilentBus silent(dir.File("silent-bus"));
  ASSERT_TRUE(silent.Bound());
  ScopedEnv silentBus("DBUS_SESSION_BUS_ADDRESS", silent.Address());
  Download({1, 2});
  ASSERT_TRUE(QTest::qWaitFor([&] { return silent.ClientConnected(); }, 30000));
  TurnAwayOnceTheTransfersWindowIsActive();
  ReleaseOnceAsked({"/held-whole/tide.mp3"});
  ASSERT_TRUE(WaitForStatus(Transfers(), 0, "finished"));
  ASSERT_TRUE(WaitForStatus(Transfers(), 1, "error"));
  window->CloseProcedure();
  EXPECT_TRUE(silent.ClientWaiting()) << "the program's connection never had an answer";
}

}  // namespace
}  // namespace velmora::testing
