#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "downloads/DownloadWorker.h"

namespace velmora::testing {

// One report of a worker, as the window would receive it.
struct Report {
  enum Kind { Status, Progress, Done } kind;
  int value = 0;  // the status or the percentage

  bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& report);

inline Report StatusReport(int status) {
  return {Report::Status, status};
}
inline Report ProgressReport(int percent) {
  return {Report::Progress, percent};
}
inline Report DoneReport() {
  return {Report::Done, 0};
}

// Records a worker's reports (on the worker's thread) for one transfer id; onReport runs
// after each is recorded, still on the worker's thread.
class RecordingNotify : public TransferNotify {
 public:
  explicit RecordingNotify(int transferId = 7) : transferId_(transferId) {}

  void PostTransferStatus(int transferId, int status) override;
  void PostTransferProgress(int transferId, int percent) override;
  void PostTransferDone(int transferId) override;
  // Byte counts are kept apart from the other reports, in the order posted.
  void PostTransferBytes(int transferId, TransferBytes bytes) override;
  void PostTransferReason(int transferId, const std::string& reason) override;
  void PostTransferWaiting(int transferId, std::chrono::seconds delay) override;
  // The test then owns the kept file; it goes with the test's directory.
  void PostTransferKept(int transferId, const KeptPartialFile& kept) override;

  std::vector<Report> Reports() const;
  std::vector<TransferBytes> Bytes() const;
  // The failure reasons, in the order posted, also kept apart.
  std::vector<std::string> Reasons() const;
  // The waits before tries to go on, in the order posted, kept apart too.
  std::vector<std::chrono::seconds> Waits() const;
  std::vector<KeptPartialFile> Kept() const;
  // Waits until some report satisfies the test; false after the timeout.
  bool WaitFor(const std::function<bool(const Report&)>& test,
               std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until a failure reason is posted (a worker posts one just before it waits to try
  // again); false after the timeout.
  bool WaitForReason(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // True when every report carried this notify's transfer id.
  bool IdsMatched() const;

  std::function<void(const Report&)> onReport;

 private:
  void Record(int transferId, Report report);

  const int transferId_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Report> reports_;
  std::vector<TransferBytes> bytes_;
  std::vector<std::string> reasons_;
  std::vector<std::chrono::seconds> waits_;
  std::vector<KeptPartialFile> kept_;
  bool idsMatched_ = true;
};

}  // namespace velmora::testing
