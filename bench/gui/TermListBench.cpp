// Opening a term list and rebuilding the results tree, at 10,000 to 100,000 lines. Prints
// the time per size and how it grows from 10,000 to 100,000 lines (linear growth is 10), and
// first the peak memory of a window that has opened a list of 1,000,000 short terms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "app/MainWindow.h"
#include "search/ResultsTree.h"

namespace {

std::string TempPath() {
  char path[] = "/tmp/velmora-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  return path;
}

// Runs first, so that the process's peak is the window's with the million terms (bound 200 MB).
void PrintPeakMemoryOfAMillionTerms() {
  constexpr int kTerms = 1000000;
  const std::string path = TempPath();
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kTerms; ++i) out << "Term " << i << "\r\n";
  }
  {
    velmora::MainWindow window;
    window.show();
    window.OpenListFile(path);
    QApplication::processEvents();  // the tree lays itself out as it would on screen
  }
  std::remove(path.c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "peak memory with a list of 1,000,000 short terms in the window: %ld MB (bound 200)\n",
      usage.ru_maxrss / 1024);
}

std::string WriteList(int lines) {
  const std::string path = TempPath();
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < lines; ++i) out << "Artist " << i % 977 << " - Song title " << i << "\r\n";
  return path;
}

void BM_OpenListAndRebuildTree(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string path = WriteList(lines);
  velmora::MainWindow window;
  window.show();
  for (auto _ : state) {
    window.OpenListFile(path);
    QApplication::processEvents();  // lets the tree lay itself out as it would on screen
    benchmark::DoNotOptimize(window.Results().TermCount());
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetComplexityN(lines);
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenListAndRebuildTree)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Keeps each size's mean time so the growth can be printed after the table.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times_[run.run_name.args] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintGrowth() const {
    auto small = times_.find("10000");
    auto large = times_.find("100000");
    if (small == times_.end() || large == times_.end() || small->second <= 0) return;
    std::printf("growth 10,000 -> 100,000 lines: %.2f ms -> %.2f ms, ratio %.2f (linear: 10)\n",
                small->second, large->second, large->second / small->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PrintPeakMemoryOfAMillionTerms();
  benchmark::Initialize(&argc, argv);
  GrowthReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintGrowth();
  benchmark::Shutdown();
  return 0;
}
