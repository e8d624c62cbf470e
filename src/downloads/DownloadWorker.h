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

// One worker's job, a copy of its row's record. The worker shares ownership of the notify
// object, so it may outlive the window it reports to.
struct TransferJob {
  int transferId = 0;
  std::shared_ptr<TransferNotify> window;
  std::string url;
  std::string destinationPath;
};

// Set by the GUI thread when the user confirms cancelling the downloads; cleared when a
// transfers window opens. Every worker reads it: a set flag abandons the download and
// deletes its partial file.
extern std::atomic<bool> stopTransfers;

// The body is written to this file beside the destination and renamed over it only when it
// has arrived whole, so a failure never touches a file that stood at the destination.
std::string PartialFilePath(const std::string& destinationPath);

// Starts a detached thread running DownloadWorker on the job; nobody waits for it. Returns
// false (after posting PostTransferStatus(1)) when no thread could be started.
bool StartDownloadWorker(TransferJob job);

// Fetches the job's http or https URL into its destination path and reports through its
// window. Proxies come from the http_proxy family of environment variables. Needs
// curl_global_init to have run.
void DownloadWorker(TransferJob job);

// How many workers started by StartDownloadWorker have not ended yet.
int RunningDownloadWorkers();

}  // namespace velmora
