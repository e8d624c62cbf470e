#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/BatchDownloadPlan.h"

namespace velmora {

// Where the batch mode's downloads stand.
struct BatchDownloadProgress {
  int ended = 0;  // finished or failed
  int total = 0;
  std::int64_t bytes = 0;      // received so far by every download, the running ones too
  double bytesPerSecond = -1;  // over the last seconds; -1 while not known
};

// What the downloads tell their owner. Every call is made on the thread that runs
// DownloadBatchFiles, between its waits.
class BatchDownloadWatcher {
 public:
  virtual ~BatchDownloadWatcher() = default;
  // The file is complete at its path.
  virtual void FileFinished(const BatchFile& file) = 0;
  // The file is complete, but without its tags, for this reason.
  virtual void FileNoted(const BatchFile& /*file*/, const std::string& /*note*/) {}
  // The file could not be downloaded, for the reason the transfers window shows.
  virtual void FileFailed(const BatchFile& file, const std::string& reason) = 0;
  // After every wait: at least every kBatchDownloadTick, and as downloads end.
  virtual void Progressed(const BatchDownloadProgress& progress) = 0;
  // The number of a signal that asks the downloads to stop; 0 while none has.
  virtual int StopSignal() = 0;
};

inline constexpr std::chrono::milliseconds kBatchDownloadTick{100};

struct BatchDownloadTally {
  int downloaded = 0;
  int failed = 0;
  int stopSignal = 0;  // the signal that stopped the downloads; 0 when they all ended
};

// Downloads the files in their order with the download worker (its .part and rename rules,
// its resume and retries), at most limit at once (0 or less: all at once), and returns once
// every worker has ended. When the watcher reports a stop signal, the workers are stopped
// (each removes its partial file) and waited for; what ended before counts all the same.
// Needs curl_global_init to have run.
BatchDownloadTally DownloadBatchFiles(const std::vector<BatchFile>& files, int limit,
                                      BatchDownloadWatcher& watcher);

}  // namespace velmora
