// A search run beside plain clients fetching the same URLs from the engine catalogue server
// (a separate process, as the program's http_proxy), in the same run, medians of interleaved
// rounds printed as ratios:
//  1. CPU-bound: 30,000 terms, one engine, pages without delay, 16 workers, against 16 C
//     threads each reusing one libcurl handle (time bound 1.3x; peak memory bound 1.5x the
//     peer's plus the hits' own size).
//  2. 200 terms x 4 engines, 20 ms pages, 32 workers, against one libcurl multi handle with 32
//     transfers in flight (bound 1.03x).
//  3. The same 800 pages with 6 workers, against 6 curl processes, each fetching its lane of
//     the URLs over one connection (bound 1.05x).
// Arguments: the parts to run ("cpu", "multi", "lanes"; all without any), and "--alone" to run
// only the search (for counting its system calls under strace, with the server started apart
// and named by VELMORA_BENCH_PROXY).
#include <curl/curl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchServer.h"
#include "CatalogueServerProcess.h"
#include "config/Settings.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"
#include "engines/QueryUrl.h"
#include "search/SearchSession.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The peak resident size of a child process that runs work once, in kB: the whole process,
// as a user's tools show it, with no memory left over from earlier rounds. Called while this
// process runs no other thread.
long PeakOfChild(const std::function<long()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return usage.ru_maxrss;
}

std::vector<std::string> Terms(int count) {
  const char* names[] = {"Marlow Vance", "Harbour", "Kestrel Park", "Red Sky", "Orchard"};
  std::vector<std::string> terms;
  for (int i = 0; i < count; ++i) terms.push_back(names[i % 5]);
  return terms;
}

// The URL the run asks an original engine for a term, made by the engine's own row.
std::string EngineUrl(const std::string& term, int engine) {
  std::string url;
  velmora::FindEngine(engine)->resultUrl(url, velmora::MakeQueryText(term), 1);
  return url;
}

// Every page the run asks for, in the order a term-major run asks.
std::vector<std::string> UrlsOf(const std::vector<std::string>& terms,
                                const std::vector<int>& engines) {
  std::vector<std::string> urls;
  for (const std::string& term : terms) {
    for (int engine : engines) urls.push_back(EngineUrl(term, engine));
  }
  return urls;
}

// The hits' own size: their records and the bytes of their texts.
long HitBytes(const velmora::ResultStore& store) {
  long bytes = 0;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const velmora::SearchResult& record = store.Hit(term, hit);
      bytes += static_cast<long>(sizeof record + record.title.capacity() + record.url.capacity());
    }
  }
  return bytes;
}

// The search as the batch mode runs it; returns the hits' own size.
long RunSearch(const std::vector<std::string>& terms, const std::vector<int>& engines,
               int workers) {
  velmora::SearchSession session;
  std::string list;
  for (const std::string& term : terms) list += term + "\r\n";
  session.SetListText(std::move(list));
  session.RebuildTerms(session.ListText());
  velmora::SettingsValues settings = velmora::SettingsValues::FirstRunDefaults();
  settings.engineEnabled = {false, false, false, false};
  for (int engine : engines) settings.engineEnabled.Set(engine, true);
  settings.maxSearches = workers;
  session.StartRun(velmora::RunSettingsOf(settings));
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
  const velmora::RequestCounts counts = session.Requests();
  if (counts.failed > 0) std::fprintf(stderr, "failed requests: %s\n", counts.firstFailure.c_str());
  return HitBytes(session.Store());
}

std::size_t KeepBody(char*, std::size_t size, std::size_t count, void* page) {
  static_cast<std::string*>(page)->append(static_cast<std::size_t>(size * count), 'x');
  return size * count;
}

// `threads` C threads, each with one libcurl handle for all its requests, taking the URLs
// from one counter; each body is kept in the thread's buffer until the next.
long ThreadsPeer(const std::vector<std::string>& urls, int threads) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      CURL* curl = curl_easy_init();
      std::string page;
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      for (std::size_t i = next++; i < urls.size(); i = next++) {
        page.clear();
        curl_easy_setopt(curl, CURLOPT_URL, urls[i].c_str());
        curl_easy_perform(curl);
      }
      curl_easy_cleanup(curl);
    });
  }
  for (std::thread& thread : pool) thread.join();
  return 0;
}

// One multi handle keeping `inFlight` transfers under way until every URL is fetched.
long MultiPeer(const std::vector<std::string>& urls, int inFlight) {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(inFlight));
  std::vector<std::string> pages(static_cast<std::size_t>(inFlight));
  std::vector<CURL*> handles;
  std::size_t next = 0;
  auto startOn = [&](CURL* curl, std::string* page) {
    page->clear();
    curl_easy_setopt(curl, CURLOPT_URL, urls[next++].c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, page);
    curl_easy_setopt(curl, CURLOPT_PRIVATE, page);
    curl_multi_add_handle(multi, curl);
  };
  for (int i = 0; i < inFlight && next < urls.size(); ++i) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    handles.push_back(curl);
    startOn(curl, &pages[static_cast<std::size_t>(i)]);
  }
  int running = 1;
  while (running > 0) {
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* curl = message->easy_handle;
      std::string* page = nullptr;
      curl_easy_getinfo(curl, CURLINFO_PRIVATE, &page);
      curl_multi_remove_handle(multi, curl);
      if (next < urls.size()) startOn(curl, page);
    }
    curl_multi_perform(multi, &running);
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  for (CURL* curl : handles) curl_easy_cleanup(curl);
  curl_multi_cleanup(multi);
  return 0;
}

// `lanes` curl processes at once; lane l fetches URLs l, l + lanes, ... one after another.
long LanesPeer(const std::vector<std::string>& urls, int lanes) {
  std::vector<pid_t> children;
  for (int lane = 0; lane < lanes; ++lane) {
    std::vector<std::string> args{"curl", "-s"};
    for (std::size_t i = static_cast<std::size_t>(lane); i < urls.size();
         i += static_cast<std::size_t>(lanes)) {
      args.insert(args.end(), {"-o", "/dev/null", urls[i]});
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0) {
      children.push_back(pid);
    }
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  return 0;
}

// Runs both sides `kRounds` times, interleaved, and prints their medians and ratio.
void Compare(const char* what, double bound, const std::function<long()>& search,
             const std::function<long()>& peer, bool alone, bool memory) {
  std::vector<double> ours, theirs;
  long hitBytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    hitBytes = search();
    ours.push_back(SecondsSince(start));
    if (alone) continue;
    start = Clock::now();
    peer();
    theirs.push_back(SecondsSince(start));
  }
  std::printf("%s:\n  search %.3f s", what, Median(ours));
  if (alone) {
    std::printf("\n");
    return;
  }
  const double ratio = Median(ours) / Median(theirs);
  std::printf(", peer %.3f s: ratio %.3f (bound %.2f) %s\n", Median(theirs), ratio, bound,
              ratio <= bound ? "PASS" : "FAIL");
  if (!memory) return;
  const double ourKb = static_cast<double>(PeakOfChild(search));
  const double theirKb = static_cast<double>(PeakOfChild(peer));
  const double hitKb = static_cast<double>(hitBytes) / 1024;
  const double allowed = 1.5 * theirKb + hitKb;
  std::printf(
      "  peak memory (a process of its own): search %.0f kB, peer %.0f kB, hits' own "
      "size %.0f kB; bound 1.5 x peer + hits = %.0f kB %s\n",
      ourKb, theirKb, hitKb, allowed, ourKb <= allowed ? "PASS" : "FAIL");
}

bool Wanted(int argc, char** argv, const char* part) {
  bool any = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    any = true;
    if (std::strcmp(argv[i], part) == 0) return true;
  }
  return !any;
}

bool Alone(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--alone") == 0) return true;
  }
  return false;
}

// The catalogue server as its own process, made this process's proxy; with --alone and
// VELMORA_BENCH_PROXY set, the server already running there (so that strace -f counts only
// this process).
std::unique_ptr<velmora::catalogue::CatalogueServerProcess> StartServer(int delayMs) {
  if (const char* proxy = std::getenv("VELMORA_BENCH_PROXY"); proxy != nullptr && *proxy) {
    setenv("http_proxy", proxy, 1);
    return nullptr;
  }
  velmora::catalogue::ServerOptions options;
  options.delayMs = delayMs;
  return velmora::bench::StartProxyServer<velmora::catalogue::CatalogueServerProcess>(options);
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const bool alone = Alone(argc, argv);
  if (Wanted(argc, argv, "cpu")) {
    const auto server = StartServer(0);
    const std::vector<std::string> terms = Terms(30000);
    const std::vector<int> engines{velmora::TrackIndex};
    const std::vector<std::string> urls = UrlsOf(terms, engines);
    Compare(
        "30,000 terms, 1 engine, no delay, 16 workers against 16 libcurl threads", 1.3,
        [&] { return RunSearch(terms, engines, 16); }, [&] { return ThreadsPeer(urls, 16); }, alone,
        true);
  }
  const std::vector<int> four{velmora::MetaSearch, velmora::TrackIndex, velmora::TrackIndexArtist,
                              velmora::BlogPlaylists};
  const std::vector<std::string> terms = Terms(200);
  const std::vector<std::string> urls = UrlsOf(terms, four);
  if (Wanted(argc, argv, "multi") || Wanted(argc, argv, "lanes")) {
    const auto server = StartServer(20);
    if (Wanted(argc, argv, "multi")) {
      Compare(
          "200 terms x 4 engines, 20 ms pages, 32 workers against libcurl multi, 32 at once", 1.03,
          [&] { return RunSearch(terms, four, 32); }, [&] { return MultiPeer(urls, 32); }, alone,
          false);
    }
    if (Wanted(argc, argv, "lanes")) {
      Compare(
          "200 terms x 4 engines, 20 ms pages, 6 workers against curl in 6 lanes", 1.05,
          [&] { return RunSearch(terms, four, 6); }, [&] { return LanesPeer(urls, 6); }, alone,
          false);
    }
  }
  return 0;
}
