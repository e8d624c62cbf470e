#include "app/DesktopSignals.h"

#include <QApplication>

#include "ui/TextBridge.h"

namespace velmora {

DesktopSignals::DesktopSignals(QObject* parent) : QObject(parent) {
  connect(&bus_, &DesktopBus::Opened, this, &DesktopSignals::OnBusOpened);
}

// The bus is opened with the first command, long before its downloads can end.
void DesktopSignals::CommandAdded(const std::vector<int>& ids, const std::string& folder) {
  bus_.Open();
  tally_.Add(ids, folder);
}

void DesktopSignals::RowEnded(int id, RowEnd end) {
  if (const std::optional<CommandEnded> ended = tally_.End(id, end)) Tell(*ended);
}

void DesktopSignals::DownloadsRunning(bool running) {
  if (running) bus_.Open();
  inhibitor_.Hold(running);
}

void DesktopSignals::TransfersClosed() {
  tally_.Forget();
  inhibitor_.Hold(false);
}

void DesktopSignals::OnBusOpened(bool connected) {
  busAnswered_ = true;
  std::vector<CommandEnded> untold = std::move(untold_);
  untold_.clear();
  if (!connected) return;
  notifier_.Attach(*bus_.Connection());
  inhibitor_.Attach(*bus_.Connection());
  for (const CommandEnded& ended : untold) Notify(ended);
}

// Whether to tell is judged as the command ends; a command that ends while the bus is still
// being opened is told once it is.
void DesktopSignals::Tell(const CommandEnded& ended) {
  // A command whose rows were all cancelled has nothing to tell.
  if (ended.downloaded == 0 && ended.failed == 0) return;
  if (QApplication::activeWindow() != nullptr) return;
  if (bus_.Connection()) {
    Notify(ended);
  } else if (!busAnswered_) {
    untold_.push_back(ended);
  }
}

void DesktopSignals::Notify(const CommandEnded& ended) {
  notifier_.Notify(ToQString(DownloadsEndedText(ended.downloaded, ended.failed)), ended.folder);
}

}  // namespace velmora
