// The results view with many hits in the real main window:
//  1. A term of 5,000 hits: a click on the "Length" heading until the view has painted the
//     sorted hits (bound: 50 ms), alone in the window and beside 100,000 other hits.
//  2. 100,000 hits under 10,000 terms: one character typed in the "Filter hits" box, until the
//     view has laid itself out and painted again (bound: 100 ms), with the terms collapsed as
//     a search leaves them and with all of them expanded; then, for comparison, a sort with
//     all of them expanded.
// Each figure is the median of several tries, printed with its bound and their ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "search/ResultsModel.h"
#include "search/ResultsTree.h"

namespace {

using velmora::MainWindow;
using velmora::SearchResult;

constexpr int kTerms = 10000;
constexpr int kHitsPerTerm = 10;
constexpr int kBigTermHits = 5000;
constexpr int kTries = 7;

// Hits as engines find them: titles from a small vocabulary, so a typed letter keeps some.
std::vector<SearchResult> HitsOfTerm(int term, int count) {
  static const char* words[] = {"harbour", "lights",  "tide",    "orchard", "kestrel", "vance",
                                "marlow",  "station", "railway", "hymn",    "fjord",   "quiet"};
  std::vector<SearchResult> hits;
  for (int i = 0; i < count; ++i) {
    const int n = term * 31 + i * 7;
    SearchResult hit;
    hit.lengthSec = (n % 11 == 0) ? -1 : 60 + n % 600;
    hit.title = std::string("Artist ") + words[n % 12] + " - " + words[(n / 12) % 12] + " " +
                std::to_string(i) + ".mp3";
    hit.url = "http://files" + std::to_string(n % 37) + ".example/" + std::to_string(term) + "/" +
              std::to_string(i) + ".mp3";
    hit.engine = n % 4;
    hits.push_back(std::move(hit));
  }
  return hits;
}

// The window's list: terms in one text, then each term's hits as one engine's report.
void Fill(MainWindow& window, int terms, int hitsPerTerm) {
  std::string list;
  for (int term = 0; term < terms; ++term) list += "Term " + std::to_string(term) + "\r\n";
  window.RebuildTermItems(list);
  velmora::ResultStore& store = window.Results();
  for (int term = 0; term < terms; ++term) {
    const std::string label = "Term " + std::to_string(term) + " (" + std::to_string(hitsPerTerm) +
                              "/" + std::to_string(hitsPerTerm) + ")";
    store.AddEngineResults(store.TermAt(term), HitsOfTerm(term, hitsPerTerm), label);
  }
  QApplication::processEvents();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs change, then lets the window lay out and paint; milliseconds.
template <typename Change>
double TimeUntilPainted(MainWindow& window, Change change) {
  QElapsedTimer clock;
  clock.start();
  change();
  QApplication::processEvents();
  window.Tree().viewport()->repaint();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void TypeCharacter(QLineEdit* box, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(box, &press);
}

void PrintFigure(const char* what, double ms, double bound) {
  std::printf("  %s: %.1f ms (bound %.0f, ratio %.2f)\n", what, ms, bound, ms / bound);
}

// "k", which about one title in six holds (and no link), typed into the empty box; the box
// is emptied again between the tries.
double TimeTypedCharacter(MainWindow& window) {
  auto* box = window.findChild<QLineEdit*>(QStringLiteral("filterEdit"));
  std::vector<double> times;
  for (int i = 0; i < kTries; ++i) {
    box->clear();
    QApplication::processEvents();
    times.push_back(TimeUntilPainted(window, [box] { TypeCharacter(box, QLatin1Char('k')); }));
  }
  box->clear();
  QApplication::processEvents();
  return Median(times);
}

void ClickHeading(velmora::ResultsTree& tree, int column) {
  QHeaderView* header = tree.header();
  const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &event);
  }
}

// Ascending, descending, found order, again and again: each click is one sort.
double TimeSortClick(MainWindow& window) {
  constexpr int kLength = static_cast<int>(velmora::ResultsColumn::Length);
  std::vector<double> times;
  for (int i = 0; i < kTries; ++i) {
    times.push_back(TimeUntilPainted(window, [&] { ClickHeading(window.Tree(), kLength); }));
  }
  return Median(times);
}

void FilterFigures() {
  MainWindow window;
  window.resize(800, 600);
  window.show();
  Fill(window, kTerms, kHitsPerTerm);
  std::printf("%d hits under %d terms, one character typed in \"Filter hits\":\n",
              kTerms * kHitsPerTerm, kTerms);
  PrintFigure("terms collapsed", TimeTypedCharacter(window), 100);

  // The big term, expanded, beside the others.
  velmora::ResultStore& store = window.Results();
  store.AddEngineResults(store.TermAt(0), HitsOfTerm(0, kBigTermHits), "Term 0 (5010/5010)");
  window.Tree().expand(window.Tree().model()->index(0, 0));
  QApplication::processEvents();
  std::printf("a term of %d hits beside the others, a click on \"Length\":\n", kBigTermHits);
  PrintFigure("sorted", TimeSortClick(window), 50);
  window.Tree().expandAll();
  QApplication::processEvents();
  std::printf("with every term expanded (105,000 rows shown):\n");
  PrintFigure("one character typed", TimeTypedCharacter(window), 100);
  std::printf("  a click on \"Length\", every term's hits sorted: %.1f ms (no bound)\n",
              TimeSortClick(window));
}

void SortFigure() {
  MainWindow window;
  window.resize(800, 600);
  window.show();
  Fill(window, 1, kBigTermHits);
  window.Tree().expandAll();
  QApplication::processEvents();
  std::printf("a term of %d hits alone, a click on \"Length\":\n", kBigTermHits);
  PrintFigure("sorted", TimeSortClick(window), 50);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
  SortFigure();
  FilterFigures();
  return 0;
}
