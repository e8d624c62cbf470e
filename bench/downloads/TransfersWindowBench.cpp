// The GUI thread's busy share while eight downloads run at full loopback speed through a real
// "File Transfers" window, against the engine catalogue server (a process of its own) as the
// proxy of every request: the GUI thread's CPU time (CLOCK_THREAD_CPUTIME_ID, read on that
// thread) over the wall time from the first row added until the last worker ended (bound:
// at most 5 % of one core).
#include <curl/curl.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DownloadBenchSupport.h"
#include "downloads/TransfersWindow.h"

namespace {

using namespace velmora::bench;

constexpr int kDownloads = 8;
constexpr std::uint64_t kFileBytes = 1'000'000'000;
constexpr double kMaxBusyShare = 0.05;
// How often the GUI thread looks whether the workers have ended; its own cost is counted.
constexpr int kPollMs = 50;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the GUI thread's event loop until no worker of the window runs.
void RunUntilWorkersEnd(const velmora::TransfersWindow& window) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (window.Control()->running == 0) loop.quit();
  });
  poll.start(kPollMs);
  loop.exec();
}

bool AllWhole(const std::vector<std::string>& paths) {
  bool whole = true;
  for (const std::string& path : paths) {
    struct stat info {};
    whole = whole && stat(path.c_str(), &info) == 0 &&
            static_cast<std::uint64_t>(info.st_size) == kFileBytes;
    std::remove(path.c_str());
  }
  return whole;
}

bool MeasureBusyShare(const std::string& dir) {
  // The queue as the main window owns it: its reports delivered on the GUI thread.
  QObject context;
  velmora::DownloadQueue queue;
  velmora::DeliverOnGuiThread(queue, &context);
  queue.SetLimit(kDownloads);
  velmora::TransfersWindow window(queue, [] { return velmora::PlayerCommand{}; });
  window.show();
  QApplication::processEvents();
  std::vector<std::string> paths;
  const double cpuStart = ThreadCpuSeconds();
  const auto wallStart = Clock::now();
  for (int i = 0; i < kDownloads; ++i) {
    const std::string name = "busy" + std::to_string(i) + ".mp3";
    paths.push_back(dir + "/" + name);
    window.AddTransfer(name, SizedUrl(kFileBytes), paths.back());
  }
  RunUntilWorkersEnd(window);
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double wall = Seconds(Clock::now() - wallStart);
  QApplication::processEvents();
  if (!AllWhole(paths)) {
    std::printf("a download of the eight did not arrive whole\n");
    return false;
  }
  const double share = cpu / wall;
  std::printf("8 x %.0f MB through the window in %.2f s: GUI thread CPU %.3f s\n",
              static_cast<double>(kFileBytes) / 1e6, wall, cpu);
  std::printf("GUI thread busy share: %.2f %% of one core (bound: <= %.0f %%) %s\n", share * 100,
              kMaxBusyShare * 100, share <= kMaxBusyShare ? "PASS" : "FAIL");
  return share <= kMaxBusyShare;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 2;
  const auto server = StartProxyServer();
  const std::string dir = MakeBenchDir();
  if (!server || dir.empty()) return 2;
  const bool busy = MeasureBusyShare(dir);
  rmdir(dir.c_str());
  curl_global_cleanup();
  return busy ? 0 : 1;
}
