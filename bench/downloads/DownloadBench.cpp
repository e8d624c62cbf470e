// Two figures of the download worker against the engine catalogue server (a process of its
// own) on loopback, as the proxy of every request:
//  1. A 200 MB download's throughput beside `curl -o` of the same URL, run alternately in
//     the same session; the ratio of the medians (bound: at least 0.9 of curl's).
//  2. The process's peak memory growth while a worker downloads 1 GB (bound: 16 MB).
#include <curl/curl.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CatalogueRoutes.h"
#include "CatalogueServerProcess.h"
#include "EnginePages.h"
#include "downloads/DownloadWorker.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kThroughputBytes = 200'000'000;
constexpr std::uint64_t kMemoryBytes = 1'000'000'000;
constexpr int kRounds = 15;
constexpr double kMinRatio = 0.9;
constexpr long kMaxGrowthKb = 16 * 1024;

// Counts what a worker reports; the bench only needs to know it finished.
class CountingNotify : public velmora::TransferNotify {
 public:
  void PostTransferStatus(int, int status) override { failed = failed || status != 0; }
  void PostTransferProgress(int, int) override { ++progress; }
  void PostTransferBytes(int, velmora::TransferBytes) override {}
  void PostTransferReason(int, const std::string&) override {}
  void PostTransferDone(int) override { done = true; }
  bool failed = false;
  bool done = false;
  int progress = 0;
};

std::string SizedUrl(std::uint64_t bytes) {
  return "http://" + std::string(velmora::catalogue::kFileHost) +
         velmora::catalogue::SizedFilePath(bytes);
}

double Seconds(Clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// `curl -s -o path url`, started with an argument vector; the proxy comes from the
// environment as for the worker. Seconds, or a negative value when curl failed.
double TimeCurl(const std::string& url, const std::string& path) {
  std::vector<std::string> args = {"curl", "-s", "-f", "-o", path, url};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double TimeWorker(const std::string& url, const std::string& path) {
  auto notify = std::make_shared<CountingNotify>();
  const auto start = Clock::now();
  velmora::DownloadWorker({1, notify, url, path, nullptr});
  const double seconds = Seconds(Clock::now() - start);
  return notify->done && !notify->failed ? seconds : -1;
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool ResetPeakMemory() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  return static_cast<bool>(refs.flush());
}

bool MeasureThroughput(const std::string& dir) {
  const std::string url = SizedUrl(kThroughputBytes);
  const std::string path = dir + "/throughput.mp3";
  std::vector<double> curlTimes;
  std::vector<double> workerTimes;
  for (int round = 0; round < kRounds; ++round) {
    const double curl = TimeCurl(url, path);
    std::remove(path.c_str());
    const double worker = TimeWorker(url, path);
    std::remove(path.c_str());
    if (curl < 0 || worker < 0) {
      std::printf("round %d failed (curl %.3f s, worker %.3f s)\n", round + 1, curl, worker);
      return false;
    }
    std::printf("round %d: curl -o %.3f s, worker %.3f s\n", round + 1, curl, worker);
    curlTimes.push_back(curl);
    workerTimes.push_back(worker);
  }
  const double mb = static_cast<double>(kThroughputBytes) / 1e6;
  const double curlRate = mb / Median(curlTimes);
  const double workerRate = mb / Median(workerTimes);
  const double ratio = workerRate / curlRate;
  std::printf("200 MB throughput (medians of %d): curl -o %.0f MB/s, worker %.0f MB/s\n", kRounds,
              curlRate, workerRate);
  std::printf("throughput ratio worker / curl -o: %.3f (bound: >= %.1f) %s\n", ratio, kMinRatio,
              ratio >= kMinRatio ? "PASS" : "FAIL");
  return ratio >= kMinRatio;
}

bool MeasureMemory(const std::string& dir) {
  const std::string path = dir + "/memory.mp3";
  if (!ResetPeakMemory()) std::printf("(the peak cannot be reset; it includes earlier runs)\n");
  const long before = StatusKb("VmRSS");
  const double seconds = TimeWorker(SizedUrl(kMemoryBytes), path);
  const long peak = StatusKb("VmHWM");
  std::remove(path.c_str());
  if (seconds < 0) {
    std::printf("the 1 GB download failed\n");
    return false;
  }
  const long growth = peak - before;
  std::printf("1 GB download in %.2f s: resident %ld kB before, peak %ld kB\n", seconds, before,
              peak);
  std::printf("peak memory growth: %ld kB (bound: <= %ld kB) %s\n", growth, kMaxGrowthKb,
              growth <= kMaxGrowthKb ? "PASS" : "FAIL");
  return growth <= kMaxGrowthKb;
}

}  // namespace

int main() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 2;
  velmora::catalogue::ServerOptions options;
  options.stopWithParent = true;
  velmora::catalogue::CatalogueServerProcess server(options);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "cannot start the catalogue server: %s\n", error.c_str());
    return 2;
  }
  const std::string proxy = "http://127.0.0.1:" + std::to_string(server.Port());
  setenv("http_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");

  char dirTemplate[] = "/tmp/velmora-download-bench-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) return 2;
  // Memory first, so that nothing an earlier download left in the heap hides growth.
  const bool memory = MeasureMemory(dir);
  const bool throughput = MeasureThroughput(dir);
  rmdir(dir);
  curl_global_cleanup();
  return throughput && memory ? 0 : 1;
}
