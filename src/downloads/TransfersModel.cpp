/*
 * Presents the rows of a download queue as table cells, with display text, sort keys and tooltips
 * worked out from the queue on each request. The queue's observer callbacks drive the updates:
 * each insertion or removal is a before/after pair that brackets the change with Qt's begin and
 * end calls, and RowChanged turns a report into dataChanged. The one thing stored per row is its
 * rate, in a vector that must stay index for index in step with the queue's rows. Sorting uses raw
 * values, so a cell's text and its sort key can differ.
 */
#include "downloads/TransfersModel.h"

#include "ui/TextBridge.h"
#include "ui/Translations.h"

namespace velmora {
namespace {

// Indexed by TransferColumn, so the order here must follow the enum.
const char* const kHeadings[] = {
    QT_TRANSLATE_NOOP("velmora", "Name"),    QT_TRANSLATE_NOOP("velmora", "Status"),
    QT_TRANSLATE_NOOP("velmora", "Percent"), QT_TRANSLATE_NOOP("velmora", "Size"),
    QT_TRANSLATE_NOOP("velmora", "Speed"),   QT_TRANSLATE_NOOP("velmora", "Time left")};
// Compares the counts only; two headings in swapped places would still compile.
static_assert(std::size(kHeadings) == static_cast<std::size_t>(TransferColumn::Count));

// The "Status" cell's texts, by TransferStatus value: StatusText's, marked for the catalogue
// (the core's texts stay untranslated).
const char* const kStatusTexts[] = {
    QT_TRANSLATE_NOOP("velmora", "paused"),      QT_TRANSLATE_NOOP("velmora", "connecting"),
    QT_TRANSLATE_NOOP("velmora", "downloading"), QT_TRANSLATE_NOOP("velmora", "finished"),
    QT_TRANSLATE_NOOP("velmora", "queued"),      QT_TRANSLATE_NOOP("velmora", "error"),
    QT_TRANSLATE_NOOP("velmora", "cancelled"),   QT_TRANSLATE_NOOP("velmora", "interrupted")};
// Holds while Interrupted is the last status; a status added after it would index past the table
// without tripping this check.
static_assert(std::size(kStatusTexts) == static_cast<std::size_t>(TransferStatus::Interrupted) + 1);

bool Downloading(const QueuedDownload& row) {
  return row.item.status == TransferStatus::Downloading;
}

// A row waiting to try again still has the status Downloading, so the wait is tested first: a
// count of 5 reads "retrying in 5 s", a count of 0 falls through to "downloading".
QString StatusCell(const QueuedDownload& row) {
  if (Downloading(row) && row.waiting.count() > 0) {
    return UiText(QT_TRANSLATE_NOOP("velmora", "retrying in %1 s")).arg(row.waiting.count());
  }
  return UiText(kStatusTexts[static_cast<int>(row.item.status)]);
}

// The declared total; a finished body of no declared length is as long as what arrived.
std::int64_t ShownSize(const QueuedDownload& row) {
  // A negative total means no length was declared; 0 counts as declared. With total -1 and 5000
  // bytes received, a finished row gives 5000 and any other row -1.
  if (row.bytes.total >= 0) return row.bytes.total;
  return row.item.status == TransferStatus::Finished ? row.bytes.received : -1;
}

}  // namespace

// Rows already in the queue get an empty rate each. Observing starts in the body, once every
// member is built, because a callback uses rates_ and clock_.
TransfersModel::TransfersModel(DownloadQueue& queue, QObject* parent, Clock clock)
    : QAbstractTableModel(parent),
      queue_(queue),
      clock_(std::move(clock)),
      rates_(static_cast<std::size_t>(queue.RowCount())) {
  queue_.AddObserver(this);
}

TransfersModel::~TransfersModel() {
  queue_.RemoveObserver(this);
}

int TransfersModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : queue_.RowCount();
}

int TransfersModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(TransferColumn::Count);
}

// Downloading with bytes flowing, not waiting to try again: its speed is worth telling.
bool TransfersModel::Flowing(int row) const {
  return Downloading(At(row)) && At(row).waiting.count() == 0;
}

QVariant TransfersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const QueuedDownload& row = At(index.row());
  // Answered before the column is looked at, so every cell of a row has the same tooltip.
  if (role == Qt::ToolTipRole) {
    // An error's reason, why a download waits to try again, or why a finished file got no
    // tags.
    const bool told = row.item.status == TransferStatus::Error ||
                      row.item.status == TransferStatus::Finished || IsRunning(row.item.status);
    if (!told || row.reason.empty()) return {};
    return ToQString(row.reason);
  }
  const auto column = static_cast<TransferColumn>(index.column());
  if (role == kTransferSortRole) return SortKey(index.row(), column);
  if (role != Qt::DisplayRole) return {};
  return CellText(index.row(), column);
}

QVariant TransfersModel::SortKey(int at, TransferColumn column) const {
  const QueuedDownload& row = At(at);
  // -1 puts rows without a flow below a flowing row whose speed is 0.
  const double speed = Flowing(at) ? rates_[static_cast<std::size_t>(at)].BytesPerSecond() : -1;
  switch (column) {
    case TransferColumn::Name:
    case TransferColumn::Status:
      return CellText(at, column);
    case TransferColumn::Percent:
      return row.percent;
    case TransferColumn::Size:
      // std::int64_t is long on some platforms, which QVariant has no unambiguous constructor for;
      // qlonglong has its own.
      return static_cast<qlonglong>(ShownSize(row));
    case TransferColumn::Speed:
      return speed;
    case TransferColumn::TimeLeft:
      // Also keeps the division below from a zero speed. With 1000 bytes in total, 400 received
      // and 200 bytes a second, the key is 3.0.
      if (speed <= 0 || row.bytes.total < 0) return -1.0;
      return static_cast<double>(row.bytes.total - row.bytes.received) / speed;
    case TransferColumn::Count:
      break;
  }
  return {};
}

QString TransfersModel::CellText(int at, TransferColumn column) const {
  const QueuedDownload& row = At(at);
  // May be left from before the row stopped flowing, so the cases below use it only after Flowing.
  const double speed = rates_[static_cast<std::size_t>(at)].BytesPerSecond();
  switch (column) {
    case TransferColumn::Name:
      return PathToQString(row.name);
    case TransferColumn::Status:
      return StatusCell(row);
    case TransferColumn::Percent:
      return row.percent < 0 ? QString() : QString::number(row.percent);
    case TransferColumn::Size:
      // Blank for a paused row, though SortKey still orders it by its size.
      return row.item.status == TransferStatus::Paused ? QString()
                                                       : ToQString(SizeText(ShownSize(row)));
    case TransferColumn::Speed:
      return Flowing(at) ? ToQString(SpeedText(speed)) : QString();
    case TransferColumn::TimeLeft:
      if (!Flowing(at) || row.bytes.total < 0) return {};
      return ToQString(TimeLeftText(row.bytes.total - row.bytes.received, speed));
    case TransferColumn::Count:
      break;
  }
  return {};
}

QVariant TransfersModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The range check also guards the kHeadings lookup.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount()) {
    return {};
  }
  return UiText(kHeadings[section]);
}

void TransfersModel::BeforeRowAdded(int row) {
  // Must run before the queue grows: rowCount reads the queue directly, and Qt expects the old
  // count at this point.
  beginInsertRows({}, row, row);
}

void TransfersModel::RowAdded(int row) {
  // The rate goes in before endInsertRows, whose signal can make views ask for the new row's cells
  // at once. Later rows' rates move up by one, as the rows do.
  rates_.insert(rates_.begin() + row, TransferRate{});
  endInsertRows();
}

void TransfersModel::BeforeRowRemoved(int row) {
  beginRemoveRows({}, row, row);
}

void TransfersModel::RowRemoved(int row) {
  // Taken out before endRemoveRows for the same reason; otherwise the rows after it would show
  // their neighbour's speed.
  rates_.erase(rates_.begin() + row);
  endRemoveRows();
}

// A new attempt, a status other than downloading and a wait each measure the speed anew: the
// speed after a wait is the body's own, not an average over the time it stood still. The
// percentage changes a hundred times a download, and only its own cell shows it.
void TransfersModel::RowChanged(int row, QueueChange change) {
  TransferRate& rate = rates_[static_cast<std::size_t>(row)];
  switch (change) {
    case QueueChange::Percent: {
      const QModelIndex cell = index(row, static_cast<int>(TransferColumn::Percent));
      emit dataChanged(cell, cell, {Qt::DisplayRole, kTransferSortRole});
      return;
    }
    case QueueChange::Bytes:
      // Passes the running count of bytes received, not the size of the latest piece.
      rate.Add(clock_(), At(row).bytes.received);
      break;
    case QueueChange::Status:
      if (!Downloading(At(row))) rate.Clear();
      break;
    case QueueChange::Waiting:
    case QueueChange::Attempt:
      rate.Clear();
      break;
    // Changes only the tooltip, so the rate keeps its samples.
    case QueueChange::Reason:
      break;
  }
  WholeRowChanged(row);
}

void TransfersModel::WholeRowChanged(int row) {
  // Both corners are inclusive, hence the last column is columnCount() - 1. The sort role is named
  // too, since the sort proxy orders rows by it.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                   {Qt::DisplayRole, Qt::ToolTipRole, kTransferSortRole});
}

}  // namespace velmora
