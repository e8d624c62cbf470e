// Two figures of the search workers' page requests, against the engine catalogue server on
// loopback, with the results tree served on this thread:
//  1. Pages without a candidate (30 KB "no results" pages), one worker: the run's time per
//     term for 500, 1000 and 2000 terms. Linear growth keeps the time per term flat (ratio
//     of the 2000-term run's time per term to the 500-term run's, bound: 1.5).
//  2. Connection reuse: 200 terms x 4 engines, 6 workers, a server whose every new
//     connection costs 20 ms and every page 20 ms; the run with a new connection per request
//     against the run whose workers keep their connections (ratio, bound: at least 1.6).
#include <QApplication>
#include <QElapsedTimer>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "CatalogueServer.h"
#include "config/Settings.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"

namespace {

using velmora::catalogue::ServerOptions;

velmora::SettingsValues settings = velmora::SettingsValues::FirstRunDefaults();

void EnableEngines(std::array<bool, 4> engines) {
  settings = velmora::SettingsValues::FirstRunDefaults();
  settings.engineEnabled = engines;
}

// Searches the terms with `workers` workers and returns the run's wall time in ms.
double TimeRun(const std::vector<std::string>& terms, int workers,
               velmora::FetcherFactory makeFetcher = velmora::MakeReusingFetcher) {
  velmora::SearchSession session;
  std::string list;
  for (const std::string& term : terms) list += term + "\r\n";
  session.SetListText(std::move(list));
  session.RebuildTerms(session.ListText());
  QElapsedTimer clock;
  clock.start();
  velmora::SettingsValues runSettings = settings;
  runSettings.maxSearches = workers;
  session.StartRun(velmora::RunSettingsOf(runSettings), velmora::StartThread,
                   std::move(makeFetcher));
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

std::vector<std::string> NoHitTerms(int count) {
  std::vector<std::string> terms;
  for (int i = 0; i < count; ++i) terms.push_back("Nohit" + std::to_string(100000 + i));
  return terms;
}

// True when the growth stays within its bound.
bool NoHitPagesGrowLinearly() {
  ServerOptions options;
  options.padHtmlBytes = 30000;
  auto server = velmora::bench::StartProxyServer(options);
  EnableEngines({false, true, false, false});
  std::printf("no-hit pages of 30 KB, one worker:\n");
  double first = 0;
  double last = 0;
  for (const int count : {500, 1000, 2000}) {
    const double ms = TimeRun(NoHitTerms(count), 1);
    const double perTerm = ms / count;
    std::printf("  %4d terms: %7.0f ms, %.3f ms a term\n", count, ms, perTerm);
    if (first == 0) first = perTerm;
    last = perTerm;
  }
  const bool pass = last / first <= 1.5;
  std::printf("  time a term, 2000 terms against 500: ratio %.2f (bound 1.5; 4 is quadratic) %s\n",
              last / first, pass ? "PASS" : "FAIL");
  return pass;
}

// True when kept connections are at least 1.6 times as fast.
bool ConnectionReuse() {
  ServerOptions options;
  options.delayMs = 20;
  options.connectionDelayMs = 20;
  auto server = velmora::bench::StartProxyServer(options);
  EnableEngines({true, true, true, true});
  const char* names[] = {"Marlow Vance", "Harbour", "Kestrel Park", "Red Sky", "Orchard"};
  std::vector<std::string> terms;
  for (int i = 0; i < 200; ++i) terms.push_back(names[i % 5]);
  const double fresh = TimeRun(terms, 6, [](const std::atomic<bool>& stop) {
    return std::make_unique<velmora::PageFetcher>(velmora::FetchLimits{},
                                                  velmora::Connections::NewPerRequest, &stop);
  });
  const double reused = TimeRun(terms, 6);
  std::printf("200 terms x 4 engines, 6 workers, 20 ms a connection and 20 ms a page:\n");
  std::printf("  a new connection per request %.0f ms, connections kept %.0f ms\n", fresh, reused);
  const bool pass = fresh / reused >= 1.6;
  std::printf("  ratio %.2f (bound: at least 1.6) %s\n", fresh / reused, pass ? "PASS" : "FAIL");
  return pass;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const bool linear = NoHitPagesGrowLinearly();
  const bool reuse = ConnectionReuse();
  return linear && reuse ? 0 : 1;
}
