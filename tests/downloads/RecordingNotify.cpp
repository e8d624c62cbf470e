/*
 * Collects a transfer worker's reports so that a test on another thread can read them or wait for
 * them. Status, progress and done pass through Record into one ordered list; the other kinds go
 * into lists of their own, all under one mutex. The getters return copies, which stay valid while
 * the worker goes on posting. Only Record and PostTransferReason signal changed_, as the two
 * waiting methods look at nothing else.
 */
#include "RecordingNotify.h"

#include <thread>

namespace velmora::testing {

std::ostream& operator<<(std::ostream& out, const Report& report) {
  switch (report.kind) {
    case Report::Status:
      return out << "status " << report.value;
    case Report::Progress:
      return out << "progress " << report.value;
    case Report::Done:
      return out << "done";
  }
  return out;
}

void RecordingNotify::PostTransferStatus(int transferId, int status) {
  Record(transferId, StatusReport(status));
}

void RecordingNotify::PostTransferProgress(int transferId, int percent) {
  Record(transferId, ProgressReport(percent));
}

void RecordingNotify::PostTransferDone(int transferId) {
  Record(transferId, DoneReport());
}

void RecordingNotify::PostTransferBytes(int transferId, TransferBytes bytes) {
  std::lock_guard lock(mutex_);
  bytes_.push_back(bytes);
  // A wrong id is still recorded, and the flag is not set back by later matching ones.
  if (transferId != transferId_) idsMatched_ = false;
}

void RecordingNotify::PostTransferReason(int transferId, const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    reasons_.push_back(reason);
    if (transferId != transferId_) idsMatched_ = false;
  }
  changed_.notify_all();
}

void RecordingNotify::PostTransferWaiting(int transferId, std::chrono::seconds delay) {
  std::lock_guard lock(mutex_);
  waits_.push_back(delay);
  if (transferId != transferId_) idsMatched_ = false;
}

std::vector<std::chrono::seconds> RecordingNotify::Waits() const {
  std::lock_guard lock(mutex_);
  return waits_;
}

void RecordingNotify::PostTransferKept(int transferId, const KeptPartialFile& kept) {
  std::lock_guard lock(mutex_);
  kept_.push_back(kept);
  if (transferId != transferId_) idsMatched_ = false;
}

std::vector<KeptPartialFile> RecordingNotify::Kept() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

std::vector<std::string> RecordingNotify::Reasons() const {
  std::lock_guard lock(mutex_);
  return reasons_;
}

std::vector<TransferBytes> RecordingNotify::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void RecordingNotify::Record(int transferId, Report report) {
  {
    std::lock_guard lock(mutex_);
    reports_.push_back(report);
    if (transferId != transferId_) idsMatched_ = false;
  }
  changed_.notify_all();
  // Runs after the mutex is released, so the callback may call Reports() and the other getters
  // without deadlock.
  if (onReport) onReport(report);
}

std::vector<Report> RecordingNotify::Reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

bool RecordingNotify::IdsMatched() const {
  std::lock_guard lock(mutex_);
  return idsMatched_;
}

bool RecordingNotify::WaitFor(const std::function<bool(const Report&)>& test,
                              std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The condition is checked before the first wait, so a report recorded earlier counts too. test
  // runs with the mutex held and must not call this object's getters.
  return changed_.wait_for(lock, timeout, [&] {
    for (const Report& report : reports_) {
      if (test(report)) return true;
    }
    return false;
  });
}

bool RecordingNotify::WaitForReason(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Reasons are not cleared, so after the first one later calls return true at once.
  return changed_.wait_for(lock, timeout, [&] { return !reasons_.empty(); });
}

}  // namespace velmora::testing
