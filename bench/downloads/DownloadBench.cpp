// Two figures of the download worker against the engine catalogue server (a process of its
// own) on loopback, as the proxy of every request:
//  1. A 200 MB download's throughput beside `curl -o` of the same URL, run alternately in
//     the same session, the worker writing a first run's tags (a service hit's artist, title,
//     page and licence) into its file; the ratio of the medians (bound: at least 0.9 of
//     curl's).
//  2. The process's peak memory growth while a worker downloads 1 GB (bound: 16 MB).
#include <curl/curl.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DownloadBenchSupport.h"

namespace {

using namespace velmora::bench;

constexpr std::uint64_t kThroughputBytes = 200'000'000;
constexpr std::uint64_t kMemoryBytes = 1'000'000'000;
constexpr int kRounds = 15;
constexpr double kMinRatio = 0.9;
constexpr long kMaxGrowthKb = 16 * 1024;

// What a service's hit gives a file, as a first run writes it.
const velmora::FileTags kServiceTags{
    "Marlow Vance",
    "Harbour Lights",
    "Coast",
    "https://openverse.example/songs/1",
    "https://creativecommons.org/licenses/by/4.0/",
    "by 4.0",
    "\"Harbour Lights\" by Marlow Vance is licensed under CC BY 4.0."};

double TimeWorker(const std::string& url, const std::string& path) {
  return TimeWorkers({url}, {path}, kServiceTags);
}

// The worker's file got its tags in front of the song.
bool Tagged(const std::string& path) {
  char head[3] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const bool read = file != nullptr && std::fread(head, 1, 3, file) == 3;
  if (file != nullptr) std::fclose(file);
  return read && std::string(head, 3) == "ID3";
}

bool MeasureThroughput(const std::string& dir) {
  const std::string url = SizedUrl(kThroughputBytes);
  const std::string path = dir + "/throughput.mp3";
  std::vector<double> curlTimes;
  std::vector<double> workerTimes;
  for (int round = 0; round < kRounds; ++round) {
    const double curl = TimeCurl({"-s", "-f", "-o", path, url});
    std::remove(path.c_str());
    const double worker = TimeWorker(url, path);
    if (worker >= 0 && !Tagged(path)) {
      std::printf("round %d: the worker's file has no tags\n", round + 1);
      return false;
    }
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
  return MeasurePeakGrowth("1 GB download", kMaxGrowthKb, [&] {
    const double seconds = TimeWorker(SizedUrl(kMemoryBytes), path);
    std::remove(path.c_str());
    return seconds;
  });
}

}  // namespace

int main() {
  return RunDownloadBench(MeasureMemory, MeasureThroughput);
}
