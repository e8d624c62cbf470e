// Opening a term list and rebuilding the results tree, at 10,000 to 100,000 lines. Prints
// the time per size and how it grows from 10,000 to 100,000 lines (linear growth is 10), and
// first a list of 1,000,000 short terms in the window beside a plain Qt program showing the
// same file: open, rebuild and peak memory as ratios, and the GUI thread's part of "Search".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

constexpr int kMillion = 1000000;
constexpr int kRounds = 9;

std::string WriteMillionTerms() {
  const std::string path = TempPath();
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < kMillion; ++i) out << "Term " << i << "\r\n";
  return path;
}

double MsSince(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// One round in a process of its own, so that its peak memory is the window's: opens the list,
// rebuilds the terms from the text it holds (as Options does), then times the GUI thread's part of
// "Search" (its requests go to a closed port on loopback and fail). Prints "open_ms rebuild_ms
// search_ms peak_kb", as the peer does.
int RunMillionChild(const std::string& path) {
  char dir[] = "/tmp/velmora-bench-dir-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 2;
  qputenv("http_proxy", "http://127.0.0.1:9");
  velmora::MainWindow window;
  window.Initialise(velmora::MainWindow::FirstRun::UseDefaults);
  window.show();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  window.OpenListFile(path);
  QApplication::processEvents();  // the tree lays itself out as it would on screen
  const double openMs = MsSince(clock);

  // What Options and "Edit list" rebuild from: the list text the window holds.
  const std::string_view text = *window.Results().Table()->text;
  clock.restart();
  window.RebuildTermItems(text);
  QApplication::processEvents();
  const double rebuildMs = MsSince(clock);

  clock.restart();
  window.OnSearch();
  const double searchMs = MsSince(clock);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %.3f %.3f %ld\n", openMs, rebuildMs, searchMs, usage.ru_maxrss);
  std::fflush(stdout);
  std::filesystem::remove_all(dir);
  std::_Exit(0);  // the failing requests need not be waited out
}

struct RoundFigures {
  double openMs = 0, rebuildMs = 0, searchMs = 0, peakKb = 0;
};

std::optional<RoundFigures> RunRound(const QString& program, const QStringList& args) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, args);
  if (!child.waitForFinished(120000) || child.exitCode() != 0) return std::nullopt;
  RoundFigures f;
  const QByteArray out = child.readAllStandardOutput();
  if (std::sscanf(out.constData(), "%lf %lf %lf %lf", &f.openMs, &f.rebuildMs, &f.searchMs,
                  &f.peakKb) != 4) {
    return std::nullopt;
  }
  return f;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The window beside the plain Qt program (bench_term_list_peer) on the same list of 1,000,000
// short terms, in interleaved rounds, each side in a process of its own.
void CompareAMillionTermsWithThePeer(const char* self) {
  const std::string path = WriteMillionTerms();
  const QString selfPath = QString::fromLocal8Bit(self);
  const QString peer = QFileInfo(selfPath).absolutePath() + QStringLiteral("/bench_term_list_peer");
  const QString list = QString::fromStdString(path);
  std::vector<RoundFigures> ours, theirs, proxied;
  for (int round = 0; round < kRounds; ++round) {
    const auto a = RunRound(selfPath, {QStringLiteral("--million-child"), list});
    const auto b = RunRound(peer, {list});
    const auto c = RunRound(peer, {list, QStringLiteral("--proxy")});
    if (!a || !b || !c) {
      std::printf("a round of 1,000,000 terms failed\n");
      std::remove(path.c_str());
      return;
    }
    ours.push_back(*a);
    theirs.push_back(*b);
    proxied.push_back(*c);
  }
  std::remove(path.c_str());
  const auto median = [](const std::vector<RoundFigures>& rounds, double RoundFigures::*field) {
    std::vector<double> values;
    for (const RoundFigures& r : rounds) values.push_back(r.*field);
    return Median(values);
  };
  const auto line = [&](const char* what, double RoundFigures::*field, double bound,
                        const char* unit, double scale) {
    const double a = median(ours, field), b = median(theirs, field);
    std::printf("1,000,000 terms, %s: %.1f %s against %.1f %s, ratio %.2f (bound %.1f)\n", what,
                a / scale, unit, b / scale, unit, a / b, bound);
  };
  std::printf(
      "medians of %d interleaved rounds beside a plain Qt program (memchr, offsets, "
      "QTreeView):\n",
      kRounds);
  line("open", &RoundFigures::openMs, 1.3, "ms", 1);
  line("rebuild", &RoundFigures::rebuildMs, 1.5, "ms", 1);
  line("peak memory", &RoundFigures::peakKb, 1.3, "MB", 1024);
  std::printf(
      "the plain program through a QSortFilterProxyModel that neither sorts nor filters (what "
      "the window's tree spares while it shows its model directly): open %.1f ms, rebuild "
      "%.1f ms, peak memory %.1f MB\n",
      median(proxied, &RoundFigures::openMs), median(proxied, &RoundFigures::rebuildMs),
      median(proxied, &RoundFigures::peakKb) / 1024);
  std::printf(
      "1,000,000 terms, \"Search\" on the GUI thread before the first request: %.1f ms "
      "(bound 16)\n",
      median(ours, &RoundFigures::searchMs));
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
  if (argc == 3 && std::string_view(argv[1]) == "--million-child") return RunMillionChild(argv[2]);
  CompareAMillionTermsWithThePeer(argv[0]);
  benchmark::Initialize(&argc, argv);
  GrowthReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintGrowth();
  benchmark::Shutdown();
  return 0;
}
