// Two figures of a search run through the real main window against the engine catalogue
// server on loopback:
//  1. 200 terms x 4 engines, every page answered after 20 ms, 6 searches at once: the run's
//     wall time against the ideal ceil(200 / 6) x 4 x 20 ms (bound: 1.10).
//  2. A run that inserts 20,000 hits: the longest stall of the GUI thread's event loop,
//     measured by a timer on that thread (bound: 50 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#include <curl/curl.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "CatalogueServer.h"
#include "app/MainWindow.h"
#include "config/ConfigFile.h"
#include "search/ResultStore.h"
#include "search/ResultsTree.h"

namespace {

using velmora::MainWindow;
using velmora::SettingsValues;

std::string MakeTempDir() {
  char path[] = "/tmp/velmora-bench-XXXXXX";
  return mkdtemp(path) ? path : "/tmp";
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A window in dir whose config enables the given engines; the proxy points at the server.
std::unique_ptr<MainWindow> OpenWindow(const std::string& dir, std::array<bool, 4> engines,
                                       int maxSearches) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = engines;
  values.maxSearches = maxSearches;
  WriteText(dir + "/config.ini", velmora::FormatConfigText(values));
  if (chdir(dir.c_str()) != 0) std::perror("chdir");
  auto window = std::make_unique<MainWindow>();
  window->Initialise(MainWindow::FirstRun::UseDefaults);
  window->show();
  return window;
}

// Runs a search over the list's terms and returns its wall time in milliseconds: until the
// window's progress bar is full, when every engine of every term has reported.
double TimeRun(MainWindow& window, const std::string& listPath) {
  window.OpenListFile(listPath);
  auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
  QEventLoop loop;
  QObject::connect(bar, &QProgressBar::valueChanged, &loop, [&loop, bar](int value) {
    if (value == bar->maximum()) loop.quit();
  });
  QElapsedTimer clock;
  clock.start();
  window.OnSearch();
  if (bar->value() != bar->maximum()) loop.exec();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void WallTimeAgainstIdeal() {
  const std::string dir = MakeTempDir();
  velmora::catalogue::ServerOptions options;
  options.delayMs = 20;
  auto server = velmora::bench::StartProxyServer(options);
  const char* terms[] = {"Marlow Vance", "Harbour", "Kestrel Park", "Red Sky", "Orchard"};
  std::string list;
  for (int i = 0; i < 200; ++i) list += std::string(terms[i % 5]) + "\r\n";
  WriteText(dir + "/terms.txt", list);
  auto window = OpenWindow(dir, {true, true, true, true}, 6);

  std::vector<double> times;
  for (int run = 0; run < 5; ++run) times.push_back(TimeRun(*window, dir + "/terms.txt"));
  std::sort(times.begin(), times.end());
  const double ideal = std::ceil(200.0 / 6.0) * 4 * 20;
  const double median = times[times.size() / 2];
  std::printf("search run, 200 terms x 4 engines, 20 ms a page, 6 at once:\n");
  std::printf("  wall time median %.0f ms (min %.0f, max %.0f) over %zu runs\n", median,
              times.front(), times.back(), times.size());
  std::printf("  ideal %.0f ms; ratio %.3f (bound 1.10)\n", ideal, median / ideal);
}

// Every hit the run put into the store.
int HitTotal(const velmora::ResultStore& store) {
  int total = 0;
  for (int term = 0; term < store.TermCount(); ++term) total += store.HitCount(term);
  return total;
}

void LongestGuiStall() {
  const std::string dir = MakeTempDir();
  // 40 artists of 500 songs each: one TrackIndex page of 500 hits per term.
  std::string catalogue;
  std::string list;
  for (int a = 0; a < 40; ++a) {
    const std::string artist = "Artist" + std::string(1, static_cast<char>('a' + a % 26)) +
                               std::string(1, static_cast<char>('a' + a / 26));
    list += artist + "\r\n";
    for (int s = 0; s < 500; ++s) {
      catalogue += artist + "\tSong " + std::to_string(s) + "\t" + std::to_string(100 + s % 700) +
                   "\t.mp3\n";
    }
  }
  WriteText(dir + "/catalogue.tsv", catalogue);
  WriteText(dir + "/terms.txt", list);
  velmora::catalogue::ServerOptions options;
  options.cataloguePath = dir + "/catalogue.tsv";
  auto server = velmora::bench::StartProxyServer(options);
  auto window = OpenWindow(dir, {false, true, false, false}, 6);

  QElapsedTimer sinceTick;
  qint64 longest = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout,
                   [&] { longest = std::max(longest, sinceTick.restart()); });
  ticker.start(1);
  sinceTick.start();
  const double wall = TimeRun(*window, dir + "/terms.txt");
  ticker.stop();
  std::printf("search run inserting %d hits (wall %.0f ms):\n", HitTotal(window->Results()), wall);
  std::printf("  longest GUI-thread stall %lld ms (bound 50)\n", static_cast<long long>(longest));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  WallTimeAgainstIdeal();
  LongestGuiStall();
  return 0;
}
