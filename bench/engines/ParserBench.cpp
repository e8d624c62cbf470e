// Parser throughput on synthetic pages of each format at 1 MB and 10 MB, beside a memmem
// scan that only finds the same markers in order (the practical limit). A summary at the
// end gives MB/s and the ratio of the 10 MB time to the 1 MB time, which stays near 10
// while the parse loop is linear in the page's size.
#include <benchmark/benchmark.h>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SyntheticPages.h"
#include "engines/Engines.h"
#include "engines/PageParsers.h"

namespace velmora::bench {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr std::size_t kSizesMb[] = {1, 10};
constexpr int kRepetitions = 5;

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Enough copies of a page to overflow the processor's caches between two uses of one copy.
constexpr std::size_t kColdBytes = 64 * kMegabyte;

// Reads one copy of the page each iteration with the engine table's reader, as the search
// worker does. The copies take turns, so each is read from memory rather than from a cache
// that a 1 MB page fits in and a 10 MB page does not; the two sizes then differ by their
// work alone.
void ParsePage(benchmark::State& state, const PageFormat& format, std::size_t size) {
  const std::vector<std::string> copies(std::max<std::size_t>(2, kColdBytes / size),
                                        SyntheticPage(format, size));
  const PageReader readPage = ReaderOf(FindEngine(format.engine)->reader).readPage;
  std::size_t next = 0;
  int found = 0;
  for (auto _ : state) {
    found = readPage(copies[next], [](const Candidate& c) { benchmark::DoNotOptimize(c.length); });
    next = (next + 1) % copies.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["candidates"] = found;
}

// Finds the format's markers one after the other through the page with memmem, as often as
// the whole sequence occurs. Like the parsers, each round goes on from its last marker
// (which may be the first byte of the next result).
int ScanMarkers(const std::string& page, const PageFormat& format) {
  const char* at = page.data();
  const char* const end = page.data() + page.size();
  int rounds = 0;
  for (;;) {
    const char* hit = at;
    for (std::string_view marker : format.markers) {
      hit = static_cast<const char*>(
          memmem(at, static_cast<std::size_t>(end - at), marker.data(), marker.size()));
      if (hit == nullptr) return rounds;
      at = hit + marker.size();
    }
    at = hit;
    ++rounds;
  }
}

void ScanPage(benchmark::State& state, const PageFormat& format, std::size_t size) {
  // Copies taking turns, as for the parsers.
  const std::vector<std::string> copies(std::max<std::size_t>(2, kColdBytes / size),
                                        SyntheticPage(format, size));
  std::size_t next = 0;
  int rounds = 0;
  for (auto _ : state) {
    rounds = ScanMarkers(copies[next], format);
    benchmark::DoNotOptimize(rounds);
    next = (next + 1) % copies.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["candidates"] = rounds;
}

std::string Name(const char* kind, const PageFormat& format, std::size_t mb) {
  return std::string(kind) + "/" + format.name + "/" + std::to_string(mb) + "MB";
}

// Keeps every benchmark's time per iteration for the summary: the fastest of the repetitions
// when there are several (a busy machine only ever adds time), else the one run's.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (!fastest && run.run_type != Run::RT_Iteration) continue;
      // Every benchmark here reports in milliseconds.
      const double seconds = run.GetAdjustedRealTime() / 1000;
      if (fastest) {
        fastest_[run.run_name.function_name] = seconds;
      } else {
        singles_[run.run_name.function_name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  static constexpr double kLinearBound = 11;

  void PrintSummary() const {
    std::printf("\n%-8s %-18s %12s %12s %14s\n", "kind", "format", "1 MB: MB/s", "10 MB: MB/s",
                "time 10MB/1MB");
    for (const char* kind : {"parse", "memmem"}) {
      for (const PageFormat& format : PageFormats()) {
        const double small = Seconds(Name(kind, format, 1));
        const double large = Seconds(Name(kind, format, 10));
        if (small <= 0 || large <= 0) continue;
        // A reader's time grows with the page: ten times the bytes, at most 11 times the time.
        const bool bounded = std::string_view(kind) == "parse";
        std::printf("%-8s %-18s %12.0f %12.0f %14.2f%s\n", kind, format.name, 1 / small, 10 / large,
                    large / small,
                    !bounded                        ? ""
                    : large / small <= kLinearBound ? " (bound 11) PASS"
                                                    : " (bound 11) FAIL");
      }
    }
  }

 private:
  double Seconds(const std::string& name) const {
    for (const auto* times : {&fastest_, &singles_}) {
      const auto it = times->find(name);
      if (it != times->end()) return it->second;
    }
    return 0;
  }

  std::map<std::string, double> fastest_;
  std::map<std::string, double> singles_;
};

void RegisterAll() {
  for (const PageFormat& format : PageFormats()) {
    for (std::size_t mb : kSizesMb) {
      benchmark::RegisterBenchmark(Name("parse", format, mb).c_str(), &ParsePage, format,
                                   mb * kMegabyte)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions)
          ->ComputeStatistics("min", &Fastest)
          ->ReportAggregatesOnly(true);
      benchmark::RegisterBenchmark(Name("memmem", format, mb).c_str(), &ScanPage, format,
                                   mb * kMegabyte)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions)
          ->ComputeStatistics("min", &Fastest)
          ->ReportAggregatesOnly(true);
    }
  }
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  velmora::bench::RegisterAll();
  velmora::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
