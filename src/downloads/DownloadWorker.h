#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace velmora {

// Where a download worker reports. Every call is made on the worker's thread and must return
// at once (post a message to the window and go on); a worker's calls arrive in this order:
// PostTransferStatus(0), rising PostTransferProgress, PostTransferDone; or
// PostTransferStatus(1) alone; or PostTransferStatus(0), some progress, PostTransferStatus(1);
// or, after a stop, nothing more.
class TransferNotify {
 public:
  virtual ~TransferNotify() = default;
  // 0: the server answered and the body begins; 1: the download failed.
  virtual void PostTransferStatus(int transferId, int status) = 0;
  virtual void PostTransferProgress(int transferId, int percent) = 0;
  // The whole body is in the destination file.
  virtual void PostTransferDone(int transferId) = 0;
};

inline constexpr int kTransferOpened = 0;
inline constexpr int kTransferFailed = 1;

// What a transfers window shares with the workers it starts. stop is set by the window's GUI
// thread when the user confirms cancelling its downloads; a set flag abandons the download
// and deletes its partial file. running counts the workers StartDownloadWorker started on it
// that have not ended yet: a worker leaves it only after its last report and once it holds
// no part of its job, so whoever keeps the record may wait on it past the window's end.
struct TransferControl {
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
};

// One worker's job, a copy of its row's record. The worker shares ownership of the notify
// object and of the control record, so it may outlive the window it reports to. No control
// record: the download is never stopped and nobody counts it.
struct TransferJob {
  int transferId = 0;
  std::shared_ptr<TransferNotify> window;
  std::string url;
  std::string destinationPath;
  std::shared_ptr<TransferControl> control;
};

// The body is written to this file beside the destination and renamed over it only when it
// has arrived whole, so a failure never touches a file that stood at the destination.
std::string PartialFilePath(const std::string& destinationPath);

// Starts a detached thread running DownloadWorker on the job, counted in the job's control
// record while it runs; nobody joins it. Returns false (after posting PostTransferStatus(1),
// and leaving the count as it was) when no thread could be started.
bool StartDownloadWorker(TransferJob job);

// Fetches the job's http or https URL into its destination path and reports through its
// window. Proxies come from the http_proxy family of environment variables. Needs
// curl_global_init to have run.
void DownloadWorker(TransferJob job);

}  // namespace velmora
