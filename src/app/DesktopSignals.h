#pragma once

#include <QObject>

#include <string>
#include <vector>

#include "app/DesktopBus.h"
#include "app/DownloadNotifier.h"
#include "app/SleepInhibitor.h"
#include "downloads/CommandWatch.h"

namespace velmora {

// What the desktop is told of the downloads: a notification once all the rows of one
// "Download" command have ended ("12 files downloaded, 1 failed", with an action that opens
// their folder), unless one of the program's windows is active, when the user sees them end;
// and no sleep while any download runs or waits in the queue, the transfers window open or
// not. Told of each command by the download command; follows the queue itself
// (CommandWatch) for the rows' ends, and a stop of them all, which ends their commands
// untold. Talks to the session bus (and to the system bus for logind), opened when first
// needed, and never waits for them: without a bus, or without the services, nothing happens.
// GUI thread only; the queue must outlive this object.
class DesktopSignals : public QObject {
  Q_OBJECT

 public:
  explicit DesktopSignals(DownloadQueue& queue, QObject* parent = nullptr);

  // A "Download" command added the queue's rows ids (the transfer ids their first attempts
  // report under), saving into folder (path bytes).
  void CommandAdded(const std::vector<int>& ids, const std::string& folder);

 private:
  // Whether any download is running or queued: the computer stays awake while it is.
  void DownloadsRunning(bool running);
  void OnSessionBusOpened(bool connected);
  // The inhibitor is given both buses once each has been opened or found missing.
  void AttachInhibitorOnceBothAnswered();
  void OpenBuses();
  void Tell(const CommandEnded& ended);
  void Notify(const CommandEnded& ended);

  bool sessionAnswered_ = false;      // the session bus's Opened has come
  bool systemAnswered_ = false;       // the system bus's
  std::vector<CommandEnded> untold_;  // commands that ended before the session bus's came
  // Declared before their users, which they outlive: the inhibitor releases over them as it
  // goes.
  DesktopBus session_{QDBusConnection::SessionBus};
  DesktopBus system_{QDBusConnection::SystemBus};
  DownloadNotifier notifier_;
  SleepInhibitor inhibitor_;
  // Last: it stops following the queue before what it tells goes.
  CommandWatch watch_;
};

}  // namespace velmora
