#pragma once

#include <functional>
#include <string>
#include <vector>

#include "downloads/CommandTally.h"
#include "downloads/DownloadQueue.h"

namespace velmora {

// Follows one download queue for the desktop: when the last row of a "Download" command has
// ended (CommandTally's counts), and whether any download runs or waits in the queue, with
// the transfers window open or not. A row ends its command's part when it finishes or fails
// (RowEnded), when it is cancelled, and when it is removed from the list before it ended (a
// queued row); StopAll ends every command followed untold. Window-free and Qt-free; on the
// queue's thread (the GUI thread), which also calls the hooks.
class CommandWatch : private DownloadQueueObserver {
 public:
  struct Hooks {
    // A command's last row has ended.
    std::function<void(const CommandEnded& ended)> commandEnded;
    // Running() has changed.
    std::function<void(bool running)> runningChanged;
  };

  // Observes queue from now on, its rows so far included; the hooks are not called for
  // them. The queue must outlive this object.
  CommandWatch(DownloadQueue& queue, Hooks hooks);
  ~CommandWatch() override;
  CommandWatch(const CommandWatch&) = delete;
  CommandWatch& operator=(const CommandWatch&) = delete;

  // A command added the queue's rows whose transfer ids are ids (each row's
  // item.transferId as it was added), saving into folder (path bytes).
  void CommandAdded(const std::vector<int>& ids, const std::string& folder);
  // Whether any row is connecting, downloading or queued.
  bool Running() const { return activeRows_ > 0; }

 private:
  void RowAdded(int row) override;
  void BeforeRowRemoved(int row) override;
  void RowRemoved(int row) override;
  void RowChanged(int row, QueueChange change) override;
  void RowEnded(int row) override;
  void StoppingAll() override;

  bool IsActive(int row) const;
  void SetActive(int row, bool active);
  void EndRow(int row, RowEnd end);
  void TellRunning();

  DownloadQueue& queue_;
  Hooks hooks_;
  CommandTally tally_;
  std::vector<bool> active_;  // per row of the queue: running or queued, as last seen
  int activeRows_ = 0;
  bool toldRunning_ = false;
};

}  // namespace velmora
