// Eight downloads at once, by eight workers on threads of their own, against the engine
// catalogue server (a process of its own) on loopback, as the proxy of every request:
//  1. Eight files of 50 MB beside `curl --parallel --parallel-max 8` of the same eight URLs,
//     run alternately in the same session; the ratio of the medians (bound: at least 0.9 of
//     curl's).
//  2. The process's peak memory growth while eight workers download 1 GB each (bound: 32 MB).
#include <curl/curl.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DownloadBenchSupport.h"

namespace {

using namespace velmora::bench;

constexpr int kDownloads = 8;
constexpr std::uint64_t kThroughputBytes = 50'000'000;
constexpr std::uint64_t kMemoryBytes = 1'000'000'000;
constexpr int kRounds = 9;
constexpr double kMinRatio = 0.9;
constexpr long kMaxGrowthKb = 32 * 1024;

// Eight URLs of about bytes bytes each, one byte apart, so no two downloads share one.
std::vector<std::string> EightUrls(std::uint64_t bytes) {
  std::vector<std::string> urls;
  for (int i = 0; i < kDownloads; ++i) urls.push_back(SizedUrl(bytes + i));
  return urls;
}

std::vector<std::string> EightPaths(const std::string& dir, const std::string& stem) {
  std::vector<std::string> paths;
  for (int i = 0; i < kDownloads; ++i)
    paths.push_back(dir + "/" + stem + std::to_string(i) + ".mp3");
  return paths;
}

void RemoveAll(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) std::remove(path.c_str());
}

double TimeParallelCurl(const std::vector<std::string>& urls,
                        const std::vector<std::string>& paths) {
  std::vector<std::string> args = {"-s",
                                   "-f",
                                   "--no-progress-meter",
                                   "--parallel",
                                   "--parallel-max",
                                   std::to_string(kDownloads)};
  for (std::size_t i = 0; i < urls.size(); ++i) {
    args.insert(args.end(), {"-o", paths[i], urls[i]});
  }
  return TimeCurl(args);
}

double TotalMb(std::uint64_t bytes) {
  return static_cast<double>(bytes) * kDownloads / 1e6;
}

bool MeasureThroughput(const std::string& dir) {
  const std::vector<std::string> urls = EightUrls(kThroughputBytes);
  const std::vector<std::string> paths = EightPaths(dir, "throughput");
  std::vector<double> curlTimes;
  std::vector<double> workerTimes;
  for (int round = 0; round < kRounds; ++round) {
    const double curl = TimeParallelCurl(urls, paths);
    RemoveAll(paths);
    const double workers = TimeWorkers(urls, paths);
    RemoveAll(paths);
    if (curl < 0 || workers < 0) {
      std::printf("round %d failed (curl %.3f s, workers %.3f s)\n", round + 1, curl, workers);
      return false;
    }
    std::printf("round %d: curl --parallel %.3f s, 8 workers %.3f s\n", round + 1, curl, workers);
    curlTimes.push_back(curl);
    workerTimes.push_back(workers);
  }
  const double curlRate = TotalMb(kThroughputBytes) / Median(curlTimes);
  const double workerRate = TotalMb(kThroughputBytes) / Median(workerTimes);
  const double ratio = workerRate / curlRate;
  std::printf(
      "8 x 50 MB throughput (medians of %d): curl --parallel %.0f MB/s, workers %.0f MB/s\n",
      kRounds, curlRate, workerRate);
  std::printf("throughput ratio 8 workers / curl --parallel-max 8: %.3f (bound: >= %.1f) %s\n",
              ratio, kMinRatio, ratio >= kMinRatio ? "PASS" : "FAIL");
  return ratio >= kMinRatio;
}

bool MeasureMemory(const std::string& dir) {
  const std::vector<std::string> paths = EightPaths(dir, "memory");
  return MeasurePeakGrowth("8 x 1 GB at once", kMaxGrowthKb, [&] {
    const double seconds = TimeWorkers(EightUrls(kMemoryBytes), paths);
    RemoveAll(paths);
    return seconds;
  });
}

}  // namespace

int main() {
  return RunDownloadBench(MeasureMemory, MeasureThroughput);
}
