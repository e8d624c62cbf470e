// A search run beside plain clients fetching the same URLs from the engine catalogue server
// (a separate process, as the program's http_proxy), each side a process of its own (this
// program run again with "--side search PART" or "--side peer PART", its costs read from
// wait4's rusage, so nothing of this process's memory is counted; the hits' own size from
// one more search process, "--side hits PART"), medians of interleaved rounds printed as
// ratios:
//  1. CPU-bound: 30,000 terms, one engine, pages without delay, 16 workers, against 16 C
//     threads each reusing one libcurl handle (time bound 1.3x; CPU time bound 1.1x; peak
//     memory bound 1.5x the peer's plus the hits' own size).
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
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchServer.h"
#include "CatalogueServerProcess.h"
#include "ChildProcess.h"
#include "config/ConfigFile.h"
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

// The search as the batch mode runs it, its store at the end left to the process's end as
// the batch mode leaves it (BatchRun.cpp), not freed hit by hit; returns the hits' own size
// when asked to measure it (a walk over every hit, which the rounds' processes leave out:
// the program makes none), else 0.
long RunSearch(const std::vector<std::string>& terms, const std::vector<int>& engines, int workers,
               bool measureHits) {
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
  const long hitBytes = measureHits ? HitBytes(session.Store()) : 0;
  static const velmora::ResultStore* const kept =
      new velmora::ResultStore(std::move(session.Store()));
  static_cast<void>(kept);
  return hitBytes;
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

// One comparison: the run and its peer, as functions a side's process calls.
struct Part {
  const char* name;  // the part's argument
  const char* what;
  double timeBound;
  double cpuBound;  // 0: no bound on the CPU time
  bool memory;      // whether peak memory is held to its bound
  std::function<long(bool measureHits)> search;
  std::function<long()> peer;
};

// Runs one side of a part as a process of its own: "search", "peer", or "hits", the search
// again printing the hits' own size on its standard output (apart from the rounds, so that
// no round counts the walk over the hits).
velmora::bench::ChildCost RunSide(const char* side, const Part& part) {
  velmora::bench::ChildSetup setup;
  setup.keepOutput = true;
  velmora::bench::ChildCost cost =
      velmora::bench::RunChild({velmora::bench::ThisProgram(), "--side", side, part.name}, setup);
  if (cost.status != 0) {
    std::fprintf(stderr, "the %s side of %s ended with %d\n", side, part.name, cost.status);
    std::exit(1);
  }
  return cost;
}

const char* Verdict(bool pass) {
  return pass ? "PASS" : "FAIL";
}

// One side's peak memory as a ratio to the peer's and to its bound (1.5 x the peer's plus
// the hits' own size), with the verdict when the part holds memory to it.
void PrintMemory(const char* side, double kb, double peerKb, double allowedKb, bool bounded) {
  std::printf("  peak memory of %s: %.0f kB, %.2f x peer", side, kb, kb / peerKb);
  if (bounded) {
    std::printf("; bound 1.5 x peer + hits = %.0f kB: %.3f of the bound %s", allowedKb,
                kb / allowedKb, Verdict(kb <= allowedKb));
  }
  std::printf("\n");
}

#ifdef VELMORA_PROGRAM
// The program itself on the same terms: "velmora --batch" of them, the tree to /dev/null, in a
// directory whose config.ini turns on the part's engines with as many searches as workers.
std::string ProgramDirectory(const std::vector<std::string>& terms, const std::vector<int>& engines,
                             int workers) {
  char pattern[] = "/tmp/velmora-peers-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  velmora::SettingsValues settings = velmora::SettingsValues::FirstRunDefaults();
  settings.engineEnabled = {false, false, false, false};
  for (int engine : engines) settings.engineEnabled.Set(engine, true);
  settings.maxSearches = workers;
  if (velmora::WriteConfigFile(dir + "/config.ini", settings)) std::exit(1);
  std::string list;
  for (const std::string& term : terms) list += term + "\r\n";
  FILE* file = std::fopen((dir + "/terms.txt").c_str(), "w");
  std::fwrite(list.data(), 1, list.size(), file);
  std::fclose(file);
  return dir;
}
#endif

// Runs both sides `kRounds` times, interleaved, each a process of its own, and prints their
// medians and ratios; with programDir, the program's batch mode in a third process each round.
void Compare(const Part& part, const std::string& programDir = {}) {
  std::vector<double> ourWall, theirWall, ourCpu, theirCpu, ourKb, theirKb;
  std::vector<double> programWall, programCpu, programKb;
  for (int round = 0; round < kRounds; ++round) {
#ifdef VELMORA_PROGRAM
    if (!programDir.empty()) {
      velmora::bench::ChildSetup setup;
      setup.directory = programDir;
      const velmora::bench::ChildCost program =
          velmora::bench::RunChild({VELMORA_PROGRAM, "--batch", "terms.txt", "--quiet"}, setup);
      programWall.push_back(program.wallSeconds);
      programCpu.push_back(program.cpuSeconds);
      programKb.push_back(static_cast<double>(program.peakKb));
    }
#endif
    const velmora::bench::ChildCost ours = RunSide("search", part);
    const velmora::bench::ChildCost theirs = RunSide("peer", part);
    ourWall.push_back(ours.wallSeconds);
    theirWall.push_back(theirs.wallSeconds);
    ourCpu.push_back(ours.cpuSeconds);
    theirCpu.push_back(theirs.cpuSeconds);
    ourKb.push_back(static_cast<double>(ours.peakKb));
    theirKb.push_back(static_cast<double>(theirs.peakKb));
  }
  const long hitBytes = std::atol(RunSide("hits", part).output.c_str());
  using velmora::bench::Median;
  const double wallRatio = Median(ourWall) / Median(theirWall);
  std::printf("%s (medians of %d interleaved rounds, each side a process of its own):\n", part.what,
              kRounds);
  std::printf("  wall: search %.3f s, peer %.3f s: ratio %.3f (bound %.2f) %s\n", Median(ourWall),
              Median(theirWall), wallRatio, part.timeBound, Verdict(wallRatio <= part.timeBound));
  const double cpuRatio = Median(ourCpu) / Median(theirCpu);
  std::printf("  CPU: search %.2f s, peer %.2f s: ratio %.3f", Median(ourCpu), Median(theirCpu),
              cpuRatio);
  if (part.cpuBound > 0)
    std::printf(" (bound %.2f) %s", part.cpuBound, Verdict(cpuRatio <= part.cpuBound));
  std::printf("\n");
  const double hitKb = static_cast<double>(hitBytes) / 1024;
  const double allowed = 1.5 * Median(theirKb) + hitKb;
  std::printf("  peak memory: peer %.0f kB, hits' own size (records and texts) %.0f kB\n",
              Median(theirKb), hitKb);
  PrintMemory("search", Median(ourKb), Median(theirKb), allowed, part.memory);
  if (programWall.empty()) return;
  std::printf(
      "  velmora --batch of the same terms: wall %.3f s (%.3f x peer), CPU %.2f s (%.3f x "
      "peer)\n",
      Median(programWall), Median(programWall) / Median(theirWall), Median(programCpu),
      Median(programCpu) / Median(theirCpu));
  PrintMemory("velmora --batch", Median(programKb), Median(theirKb), allowed, part.memory);
}

// The side a process started with "--side SIDE PART" runs; 2 when the arguments name none.
int RunOneSide(const std::vector<Part>& parts, const char* side, const char* name) {
  for (const Part& part : parts) {
    if (std::strcmp(part.name, name) != 0) continue;
    if (std::strcmp(side, "search") == 0 || std::strcmp(side, "hits") == 0) {
      std::printf("%ld\n", part.search(std::strcmp(side, "hits") == 0));
      return 0;
    }
    if (std::strcmp(side, "peer") == 0) {
      part.peer();
      return 0;
    }
  }
  return 2;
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
  const std::vector<std::string> cpuTerms = Terms(30000);
  const std::vector<int> one{velmora::TrackIndex};
  const std::vector<int> four{velmora::MetaSearch, velmora::TrackIndex, velmora::TrackIndexArtist,
                              velmora::BlogPlaylists};
  const std::vector<std::string> terms = Terms(200);
  const std::vector<Part> parts{
      {"cpu", "30,000 terms, 1 engine, no delay, 16 workers against 16 libcurl threads", 1.3, 1.1,
       true, [&](bool hits) { return RunSearch(cpuTerms, one, 16, hits); },
       [&] { return ThreadsPeer(UrlsOf(cpuTerms, one), 16); }},
      {"multi", "200 terms x 4 engines, 20 ms pages, 32 workers against libcurl multi, 32 at once",
       1.03, 0, false, [&](bool hits) { return RunSearch(terms, four, 32, hits); },
       [&] { return MultiPeer(UrlsOf(terms, four), 32); }},
      {"lanes", "200 terms x 4 engines, 20 ms pages, 6 workers against curl in 6 lanes", 1.05, 0,
       false, [&](bool hits) { return RunSearch(terms, four, 6, hits); },
       [&] { return LanesPeer(UrlsOf(terms, four), 6); }},
  };
  // A side's process: the server is its parent's, named by http_proxy.
  if (argc == 4 && std::strcmp(argv[1], "--side") == 0) return RunOneSide(parts, argv[2], argv[3]);

  const bool alone = Alone(argc, argv);
  for (const Part& part : parts) {
    if (!Wanted(argc, argv, part.name)) continue;
    const auto server = StartServer(std::strcmp(part.name, "cpu") == 0 ? 0 : 20);
    if (alone) {
      const auto start = Clock::now();
      part.search(false);
      std::printf("%s:\n  search %.3f s\n", part.what, SecondsSince(start));
    } else if (std::strcmp(part.name, "cpu") == 0) {
#ifdef VELMORA_PROGRAM
      const std::string programDir = ProgramDirectory(cpuTerms, one, 16);
      Compare(part, programDir);
      std::error_code ignored;
      std::filesystem::remove_all(programDir, ignored);
#else
      Compare(part);
#endif
    } else {
      Compare(part);
    }
  }
  return 0;
}
