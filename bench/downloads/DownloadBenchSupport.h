#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CatalogueServerProcess.h"
#include "downloads/DownloadWorker.h"

// What the download benchmarks share: the catalogue server on loopback as the proxy of every
// request, its sized files, curl started with an argument vector, and the process's memory
// figures from /proc. Main thread only.
namespace velmora::bench {

using Clock = std::chrono::steady_clock;

// Counts what a worker reports; a benchmark only needs to know it finished. Its flags are
// read once the worker has ended.
class CountingNotify : public TransferNotify {
 public:
  void PostTransferStatus(int, int status) override { failed = failed || status != 0; }
  void PostTransferProgress(int, int) override {}
  void PostTransferBytes(int, TransferBytes) override {}
  void PostTransferReason(int, const std::string&) override {}
  void PostTransferDone(int) override { done = true; }
  // Nobody retries a benchmark's download.
  void PostTransferKept(int, const KeptPartialFile& kept) override { RemoveKeptPartialFile(kept); }
  bool Finished() const { return done && !failed; }

 private:
  bool failed = false;
  bool done = false;
};

// Runs one worker per URL at once, each into the path beside it, on threads of their own, and
// waits for all of them. Seconds, or a negative value when one failed.
// tags, when given, go into every file before it takes its place, as a first run's settings
// have it.
double TimeWorkers(const std::vector<std::string>& urls, const std::vector<std::string>& paths,
                   const std::optional<velmora::FileTags>& tags = std::nullopt);

// Starts the catalogue server (it ends with the process) and points http_proxy at it; null,
// after printing why, when it cannot be started. Needs curl_global_init to have run for the
// workers that follow.
std::unique_ptr<catalogue::CatalogueServerProcess> StartProxyServer();

// The URL of the catalogue server's file of exactly bytes bytes.
std::string SizedUrl(std::uint64_t bytes);

double Seconds(Clock::duration elapsed);
double Median(std::vector<double> values);

// Runs curl with these arguments after "curl" (the proxy comes from the environment, as for
// the worker) and waits for it. Seconds, or a negative value when curl failed.
double TimeCurl(const std::vector<std::string>& arguments);

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it is not there.
long StatusKb(const char* field);
// Resets the peak resident size to the current one (Linux 4.0 and later).
bool ResetPeakMemory();

// A new directory under /tmp for the downloads; "" when none can be made.
std::string MakeBenchDir();

// Runs download (its seconds, or a negative value when it failed) and prints the growth of
// the peak resident size it caused, named what ("8 x 1 GB at once"), against maxGrowthKb.
// True when it finished within the bound.
bool MeasurePeakGrowth(const char* what, long maxGrowthKb, const std::function<double()>& download);

// A download benchmark's main: the server as proxy, a directory for the files, then memory
// (first, so that nothing an earlier download left in the heap hides growth) and throughput,
// each given that directory. 0 when both held their bounds, 1 when one did not, 2 when the
// benchmark could not run.
int RunDownloadBench(const std::function<bool(const std::string&)>& memory,
                     const std::function<bool(const std::string&)>& throughput);

}  // namespace velmora::bench
