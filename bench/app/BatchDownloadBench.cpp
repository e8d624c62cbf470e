// The batch mode's downloads (--download, as RunBatch runs them: the same plan of names and
// the same run of download workers) against the engine catalogue server (a process of its
// own) on loopback, as the proxy of every request:
//  1. 40 demo hits, 4 at once, beside `curl --parallel --parallel-max 4` fetching the same 40
//     URLs into a folder, run alternately in the same session; the ratio of the median times
//     (bound: at most 1.1 of curl's).
//  2. The process's peak memory growth while the 40 downloads run (bound: 32 MB).
// The hits are what a search of every catalogue artist with every engine finds, in the
// tree's order; the search runs before either figure and is not timed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "DownloadBenchSupport.h"
#include "ServerOptions.h"
#include "app/BatchDownloadPlan.h"
#include "config/Settings.h"
#include "downloads/DownloadQueue.h"
#include "playback/Playlist.h"
#include "search/SearchSession.h"

namespace {

using namespace velmora;
using namespace velmora::bench;

constexpr std::size_t kHits = 40;
constexpr int kAtOnce = 4;
constexpr int kRounds = 15;
constexpr double kMaxRatio = 1.1;
constexpr long kMaxGrowthKb = 32 * 1024;

// Notes whether a download failed; the batch mode's console is left out of the figures.
class FailureWatcher : public DownloadQueueObserver {
 public:
  explicit FailureWatcher(const DownloadQueue& queue) : queue_(queue) {}
  void RowEnded(int row) override {
    const QueuedDownload& download = queue_.At(row);
    if (download.item.status == TransferStatus::Finished) {
      ++downloaded;
      return;
    }
    ++failed;
    std::printf("%s failed: %s\n", download.item.url.c_str(), download.reason.c_str());
  }
  int downloaded = 0;
  int failed = 0;

 private:
  const DownloadQueue& queue_;
};

// Every artist of the checked-in catalogue, one term each.
std::string ArtistTerms() {
  catalogue::Catalogue songs;
  std::string error;
  if (!catalogue::Catalogue::Load(catalogue::DefaultCataloguePath(), songs, error)) {
    std::printf("cannot read the catalogue: %s\n", error.c_str());
    return "";
  }
  std::vector<std::string> artists;
  for (const catalogue::Song& song : songs.Songs()) {
    if (std::find(artists.begin(), artists.end(), song.artist) == artists.end())
      artists.push_back(song.artist);
  }
  std::string terms;
  for (const std::string& artist : artists) terms += artist + "\r\n";
  return terms;
}

std::vector<SearchResult> DemoHits() {
  const std::string terms = ArtistTerms();
  SearchSession session;
  session.SetListText(terms);
  session.RebuildTerms(terms);
  SettingsValues settings = SettingsValues::FirstRunDefaults();
  settings.engineEnabled = {true, true, true, true};
  settings.maxSearches = 6;
  session.StartRun(velmora::RunSettingsOf(settings));
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
  return AllResults(session.Store());
}

// The first kHits files of the hits, as --download names them in dir.
std::vector<BatchFile> DemoFiles(const std::string& dir) {
  BatchPlanInputs inputs;
  inputs.dir = dir;
  inputs.overwrite = true;
  std::vector<BatchFile> files = PlanBatchDownloads(DemoHits(), inputs).files;
  if (files.size() >= kHits) files.resize(kHits);
  return files;
}

void RemoveFiles(const std::vector<BatchFile>& files) {
  for (const BatchFile& file : files) std::remove(file.path.c_str());
}

double TimeBatch(const std::vector<BatchFile>& files) {
  // The queue the batch mode runs, driven as it drives it (no state file: nothing to go on
  // from here).
  DownloadQueue queue;
  FailureWatcher watcher(queue);
  queue.SetLimit(kAtOnce);
  queue.AddObserver(&watcher);
  const auto start = Clock::now();
  for (const BatchFile& file : files) queue.Add(file.path, file.url, file.path);
  while (watcher.downloaded + watcher.failed < static_cast<int>(files.size())) {
    queue.WaitForPosts(std::chrono::milliseconds(100));
    queue.Deliver();
  }
  const double seconds = Seconds(Clock::now() - start);
  queue.RemoveObserver(&watcher);
  return watcher.failed == 0 ? seconds : -1;
}

double TimeParallelCurl(const std::vector<BatchFile>& files) {
  std::vector<std::string> args = {
      "-s", "-f", "--no-progress-meter", "--parallel", "--parallel-max", std::to_string(kAtOnce)};
  for (const BatchFile& file : files) args.insert(args.end(), {"-o", file.path, file.url});
  return TimeCurl(args);
}

bool EnoughFiles(const std::vector<BatchFile>& files) {
  if (files.size() == kHits) return true;
  std::printf("the search found %zu files, not %zu\n", files.size(), kHits);
  return false;
}

bool MeasureThroughput(const std::string& dir) {
  const std::vector<BatchFile> files = DemoFiles(dir);
  if (!EnoughFiles(files)) return false;
  std::vector<double> curlTimes;
  std::vector<double> batchTimes;
  for (int round = 0; round < kRounds; ++round) {
    const double curl = TimeParallelCurl(files);
    RemoveFiles(files);
    const double batch = TimeBatch(files);
    RemoveFiles(files);
    if (curl < 0 || batch < 0) {
      std::printf("round %d failed (curl %.3f s, batch %.3f s)\n", round + 1, curl, batch);
      return false;
    }
    std::printf("round %d: curl --parallel %.3f s, --download %.3f s\n", round + 1, curl, batch);
    curlTimes.push_back(curl);
    batchTimes.push_back(batch);
  }
  const double ratio = Median(batchTimes) / Median(curlTimes);
  std::printf(
      "40 demo hits, 4 at once (medians of %d): curl --parallel %.3f s, --download %.3f s\n",
      kRounds, Median(curlTimes), Median(batchTimes));
  std::printf("time ratio --download / curl --parallel-max 4: %.3f (bound: <= %.1f) %s\n", ratio,
              kMaxRatio, ratio <= kMaxRatio ? "PASS" : "FAIL");
  return ratio <= kMaxRatio;
}

bool MeasureMemory(const std::string& dir) {
  const std::vector<BatchFile> files = DemoFiles(dir);
  if (!EnoughFiles(files)) return false;
  return MeasurePeakGrowth("40 demo hits, 4 at once", kMaxGrowthKb, [&] {
    const double seconds = TimeBatch(files);
    RemoveFiles(files);
    return seconds;
  });
}

}  // namespace

int main() {
  return RunDownloadBench(MeasureMemory, MeasureThroughput);
}
