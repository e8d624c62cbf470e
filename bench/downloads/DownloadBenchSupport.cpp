/*
 * Runs a download benchmark's two measurements in one process, with a catalogue server child as
 * the HTTP proxy for both contenders. The proxy travels through the process environment, so the
 * curl child and the in-process workers reach the server by the same route, and it has to be set
 * before either starts. Timings are wall-clock seconds with a negative value for failure, which
 * callers must test before taking a median. Memory figures come from the kernel's counters for
 * this process, so a curl child's memory is not in them.
 */
#include "DownloadBenchSupport.h"

#include <curl/curl.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "CatalogueRoutes.h"
#include "EnginePages.h"

extern char** environ;

namespace velmora::bench {

std::unique_ptr<catalogue::CatalogueServerProcess> StartProxyServer() {
  catalogue::ServerOptions options;
  options.stopWithParent = true;
  auto server = std::make_unique<catalogue::CatalogueServerProcess>(options);
  std::string error;
  if (!server->Start(error)) {
    std::fprintf(stderr, "cannot start the catalogue server: %s\n", error.c_str());
    return nullptr;
  }
  // Libcurl reads this proxy variable in lower case. The no_proxy variables are cleared because a
  // matching entry would send requests past the server.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(server->Port());
  setenv("http_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  return server;
}

std::string SizedUrl(std::uint64_t bytes) {
  return "http://" + std::string(catalogue::kFileHost) + catalogue::SizedFilePath(bytes);
}

double Seconds(Clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value. With 15 values this picks index 7, the true middle; an even count
  // gives the upper of the two middle values.
  return values[values.size() / 2];
}

double TimeCurl(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {"curl"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change until the spawn.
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

double TimeWorkers(const std::vector<std::string>& urls, const std::vector<std::string>& paths,
                   const std::optional<FileTags>& tags) {
  std::vector<std::shared_ptr<CountingNotify>> notes;
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < urls.size(); ++i) {
    notes.push_back(std::make_shared<CountingNotify>());
    TransferJob job{static_cast<int>(i) + 1, notes.back(), urls[i], paths[i], nullptr};
    job.tags = tags;
    threads.emplace_back([job = std::move(job)]() mutable { DownloadWorker(std::move(job)); });
  }
  // Joining first makes the workers' plain bool flags safe to read below without a lock, and puts
  // the slowest worker's end inside the time.
  for (std::thread& thread : threads) thread.join();
  const double seconds = Seconds(Clock::now() - start);
  const bool all =
      std::all_of(notes.begin(), notes.end(), [](const auto& n) { return n->Finished(); });
  return all ? seconds : -1;
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The colon keeps a field from matching a longer name that starts the same way; strtol then
  // skips the padding and stops before the unit.
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

bool ResetPeakMemory() {
  std::ofstream refs("/proc/self/clear_refs");
  // Writing 5 here resets VmHWM. The flush makes the write happen now, so a kernel refusal shows
  // in the result.
  refs << "5";
  return static_cast<bool>(refs.flush());
}

std::string MakeBenchDir() {
  char dirTemplate[] = "/tmp/velmora-download-bench-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  return dir == nullptr ? std::string() : std::string(dir);
}

bool MeasurePeakGrowth(const char* what, long maxGrowthKb,
                       const std::function<double()>& download) {
  if (!ResetPeakMemory()) std::printf("(the peak cannot be reset; it includes earlier runs)\n");
  const long before = StatusKb("VmRSS");
  const double seconds = download();
  const long peak = StatusKb("VmHWM");
  if (seconds < 0) {
    std::printf("%s: a download failed\n", what);
    return false;
  }
  // For example, 20000 kB before and a peak of 30000 kB is a growth of 10000 kB, within a bound of
  // 16384.
  const long growth = peak - before;
  std::printf("%s in %.2f s: resident %ld kB before, peak %ld kB\n", what, seconds, before, peak);
  std::printf("peak memory growth: %ld kB (bound: <= %ld kB) %s\n", growth, maxGrowthKb,
              growth <= maxGrowthKb ? "PASS" : "FAIL");
  return growth <= maxGrowthKb;
}

int RunDownloadBench(const std::function<bool(const std::string&)>& memory,
                     const std::function<bool(const std::string&)>& throughput) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 2;
  const auto server = StartProxyServer();
  const std::string dir = MakeBenchDir();
  if (!server || dir.empty()) return 2;
  const bool memoryHeld = memory(dir);
  // Runs even when the memory bound was missed, so both figures get printed.
  const bool throughputHeld = throughput(dir);
  // Removes only an empty directory, so each measurement has to delete its own files.
  rmdir(dir.c_str());
  curl_global_cleanup();
  return memoryHeld && throughputHeld ? 0 : 1;
}

}  // namespace velmora::bench
