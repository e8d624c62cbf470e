#include "downloads/CommandWatch.h"

#include <utility>

namespace velmora {

CommandWatch::CommandWatch(DownloadQueue& queue, Hooks hooks)
    : queue_(queue), hooks_(std::move(hooks)) {
  for (int row = 0; row < queue_.RowCount(); ++row) {
    active_.push_back(false);
    SetActive(row, IsActive(row));
  }
  toldRunning_ = Running();
  queue_.AddObserver(this);
}

CommandWatch::~CommandWatch() {
  queue_.RemoveObserver(this);
}

void CommandWatch::CommandAdded(const std::vector<int>& ids, const std::string& folder) {
  tally_.Add(ids, folder);
}

void CommandWatch::RowAdded(int row) {
  active_.insert(active_.begin() + row, false);
  SetActive(row, IsActive(row));
  TellRunning();
}

// A row leaves the list only when it is not running; one still queued ends its command's
// part there, as a cancelled one does.
void CommandWatch::BeforeRowRemoved(int row) {
  SetActive(row, false);
  EndRow(row, RowEnd::Cancelled);
}

void CommandWatch::RowRemoved(int row) {
  active_.erase(active_.begin() + row);
  TellRunning();
}

void CommandWatch::RowChanged(int row, QueueChange change) {
  if (change != QueueChange::Status) return;
  SetActive(row, IsActive(row));
  if (queue_.At(row).item.status == TransferStatus::Cancelled) EndRow(row, RowEnd::Cancelled);
  TellRunning();
}

void CommandWatch::RowEnded(int row) {
  const bool done = queue_.At(row).item.status == TransferStatus::Finished;
  EndRow(row, done ? RowEnd::Done : RowEnd::Failed);
}

// The rows StopAll cancels next, and a late "finished" of one whose file was placed before
// the stop, belong to no command any more.
void CommandWatch::StoppingAll() {
  tally_.Forget();
}

bool CommandWatch::IsActive(int row) const {
  const TransferStatus status = queue_.At(row).item.status;
  return IsRunning(status) || status == TransferStatus::Queued;
}

void CommandWatch::SetActive(int row, bool active) {
  auto seen = active_.begin() + row;
  if (*seen == active) return;
  *seen = active;
  activeRows_ += active ? 1 : -1;
}

// The row's current attempt's id: after a "Retry" it is a new one, which no command follows.
void CommandWatch::EndRow(int row, RowEnd end) {
  const std::optional<CommandEnded> ended = tally_.End(queue_.At(row).item.transferId, end);
  if (ended && hooks_.commandEnded) hooks_.commandEnded(*ended);
}

void CommandWatch::TellRunning() {
  if (Running() == toldRunning_) return;
  toldRunning_ = Running();
  if (hooks_.runningChanged) hooks_.runningChanged(toldRunning_);
}

}  // namespace velmora
