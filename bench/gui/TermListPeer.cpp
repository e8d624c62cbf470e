// The plain Qt program the million-term list is held against: it reads the file, splits it
// with memchr (CR LF or LF ends a line, empty lines skipped), keeps each row as an offset and
// a length into the text, and shows the rows in a QTreeView of the same four columns.
// Run as `bench_term_list_peer LIST`: prints "open_ms rebuild_ms 0 peak_kb" on one line, in
// the form bench_term_list's own child prints, then ends. The rebuild splits the text it read
// again, as the window rebuilds its terms from the list text it holds. With a second argument
// (`--proxy`) the view shows the rows through a QSortFilterProxyModel that neither sorts nor
// filters, as the window's tree does, to tell what the proxy itself costs.
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

class OffsetRowsModel : public QAbstractItemModel {
 public:
  void Split(QByteArray text) {
    beginResetModel();
    text_ = std::move(text);
    rows_.clear();
    const char* begin = text_.constData();
    const char* end = begin + text_.size();
    rows_.reserve(static_cast<std::size_t>(text_.size() / 8 + 1));
    for (const char* line = begin; line < end;) {
      const void* found = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
      const char* lineEnd = found ? static_cast<const char*>(found) : end;
      const char* textEnd = lineEnd > line && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
      if (textEnd > line) {
        rows_.push_back(
            {static_cast<std::uint32_t>(line - begin), static_cast<std::uint32_t>(textEnd - line)});
      }
      line = lineEnd + 1;
    }
    endResetModel();
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (parent.isValid() || row < 0 || row >= RowCount() || column < 0 || column >= 4) return {};
    return createIndex(row, column);
  }
  QModelIndex parent(const QModelIndex&) const override { return {}; }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : RowCount();
  }
  int columnCount(const QModelIndex& = {}) const override { return 4; }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (role != Qt::DisplayRole || index.column() != 0) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    return QString::fromUtf8(text_.constData() + row.offset, row.length);
  }

 private:
  struct Row {
    std::uint32_t offset;
    std::uint32_t length;
  };
  int RowCount() const { return static_cast<int>(rows_.size()); }

  QByteArray text_;
  std::vector<Row> rows_;
};

QByteArray ReadList(const char* path) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  OffsetRowsModel model;
  QTreeView view;
  view.setUniformRowHeights(true);
  QSortFilterProxyModel proxy;
  proxy.setRecursiveFilteringEnabled(true);
  proxy.setSourceModel(&model);
  if (argc > 2) {
    view.setModel(&proxy);
  } else {
    view.setModel(&model);
  }
  view.resize(640, 480);
  view.show();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  const QByteArray text = ReadList(argv[1]);
  model.Split(text);
  QApplication::processEvents();
  const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  clock.restart();
  model.Split(text);
  QApplication::processEvents();
  const double rebuildMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %.3f 0 %ld\n", openMs, rebuildMs, usage.ru_maxrss);
  return 0;
}
