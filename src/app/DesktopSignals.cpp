#include "app/DesktopSignals.h"

#include <QApplication>

#include "app/DesktopTexts.h"
#include "resources/Strings.h"
#include "ui/TextBridge.h"
#include "ui/Translations.h"

namespace velmora {

DesktopSignals::DesktopSignals(DownloadQueue& queue, QObject* parent)
    : QObject(parent),
      watch_(queue, {[this](const CommandEnded& ended) { Tell(ended); },
                     [this](bool running) { DownloadsRunning(running); }}) {
  connect(&session_, &DesktopBus::Opened, this, &DesktopSignals::OnSessionBusOpened);
  connect(&system_, &DesktopBus::Opened, this, [this] {
    systemAnswered_ = true;
    AttachInhibitorOnceBothAnswered();
  });
  if (watch_.Running()) DownloadsRunning(true);
}

// The buses are opened with the first download, long before it can end.
void DesktopSignals::OpenBuses() {
  session_.Open();
  system_.Open();
}

void DesktopSignals::CommandAdded(const std::vector<int>& ids, const std::string& folder) {
  OpenBuses();
  watch_.CommandAdded(ids, folder);
}

void DesktopSignals::DownloadsRunning(bool running) {
  if (running) OpenBuses();
  inhibitor_.Hold(running);
}

void DesktopSignals::OnSessionBusOpened(bool connected) {
  sessionAnswered_ = true;
  AttachInhibitorOnceBothAnswered();
  std::vector<CommandEnded> untold = std::move(untold_);
  untold_.clear();
  if (!connected) return;
  notifier_.Attach(*session_.Connection());
  for (const CommandEnded& ended : untold) Notify(ended);
}

void DesktopSignals::AttachInhibitorOnceBothAnswered() {
  if (sessionAnswered_ && systemAnswered_) {
    inhibitor_.Attach(session_.Connection(), system_.Connection());
  }
}

// Whether to tell is judged as the command ends; a command that ends while the bus is still
// being opened is told once it is.
void DesktopSignals::Tell(const CommandEnded& ended) {
  // A command whose rows were all cancelled has nothing to tell.
  if (ended.downloaded == 0 && ended.failed == 0) return;
  if (QApplication::activeWindow() != nullptr) return;
  if (session_.Connection()) {
    Notify(ended);
  } else if (!sessionAnswered_) {
    untold_.push_back(ended);
  }
}

void DesktopSignals::Notify(const CommandEnded& ended) {
  notifier_.Notify(DownloadsEndedMessage(ended.downloaded, ended.failed), ended.folder);
}

QString DownloadsEndedMessage(std::size_t downloaded, std::size_t failed) {
  if (downloaded == 1) return UiText(strings::kOneFileDownloaded).arg(failed);
  return UiText(strings::kFilesDownloaded).arg(downloaded).arg(failed);
}

}  // namespace velmora
