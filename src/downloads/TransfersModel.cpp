#include "downloads/TransfersModel.h"

#include "ui/TextBridge.h"

namespace velmora {
namespace {

const char* const kHeadings[] = {"Name", "Status", "Percent", "Size", "Speed", "Time left"};
static_assert(std::size(kHeadings) == static_cast<std::size_t>(TransferColumn::Count));

bool Downloading(const TransferRow& row) {
  return row.item.status == TransferStatus::Downloading;
}

// Downloading with bytes flowing, not waiting to try again: its speed is worth telling.
bool Flowing(const TransferRow& row) {
  return Downloading(row) && row.waiting.count() == 0;
}

QString StatusCell(const TransferRow& row) {
  if (Downloading(row) && row.waiting.count() > 0) {
    return QStringLiteral("retrying in %1 s").arg(row.waiting.count());
  }
  return QString::fromLatin1(StatusText(row.item.status));
}

// The declared total; a finished body of no declared length is as long as what arrived.
std::int64_t ShownSize(const TransferRow& row) {
  if (row.bytes.total >= 0) return row.bytes.total;
  return row.item.status == TransferStatus::Finished ? row.bytes.received : -1;
}

}  // namespace

int TransfersModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TransfersModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(TransferColumn::Count);
}

QVariant TransfersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TransferRow& row = At(index.row());
  if (role == Qt::ToolTipRole) {
    // An error's reason, why a download waits to try again, or why a finished file got no
    // tags.
    const bool told = row.item.status == TransferStatus::Error ||
                      row.item.status == TransferStatus::Finished || IsRunning(row.item.status);
    if (!told || row.reason.empty()) return {};
    return ToQString(row.reason);
  }
  const auto column = static_cast<TransferColumn>(index.column());
  if (role == kTransferSortRole) return SortKey(row, column);
  if (role != Qt::DisplayRole) return {};
  return CellText(row, column);
}

QVariant TransfersModel::SortKey(const TransferRow& row, TransferColumn column) const {
  const double speed = Flowing(row) ? row.rate.BytesPerSecond() : -1;
  switch (column) {
    case TransferColumn::Name:
    case TransferColumn::Status:
      return CellText(row, column);
    case TransferColumn::Percent:
      return row.percent;
    case TransferColumn::Size:
      return static_cast<qlonglong>(ShownSize(row));
    case TransferColumn::Speed:
      return speed;
    case TransferColumn::TimeLeft:
      if (speed <= 0 || row.bytes.total < 0) return -1.0;
      return static_cast<double>(row.bytes.total - row.bytes.received) / speed;
    case TransferColumn::Count:
      break;
  }
  return {};
}

QString TransfersModel::CellText(const TransferRow& row, TransferColumn column) const {
  switch (column) {
    case TransferColumn::Name:
      return PathToQString(row.name);
    case TransferColumn::Status:
      return StatusCell(row);
    case TransferColumn::Percent:
      return row.percent < 0 ? QString() : QString::number(row.percent);
    case TransferColumn::Size:
      return row.item.status == TransferStatus::Paused ? QString()
                                                       : ToQString(SizeText(ShownSize(row)));
    case TransferColumn::Speed:
      return Flowing(row) ? ToQString(SpeedText(row.rate.BytesPerSecond())) : QString();
    case TransferColumn::TimeLeft:
      if (!Flowing(row) || row.bytes.total < 0) return {};
      return ToQString(
          TimeLeftText(row.bytes.total - row.bytes.received, row.rate.BytesPerSecond()));
    case TransferColumn::Count:
      break;
  }
  return {};
}

QVariant TransfersModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount()) {
    return {};
  }
  return QString::fromLatin1(kHeadings[section]);
}

int TransfersModel::Add(std::string name, TransferItem item) {
  const int row = rowCount();
  beginInsertRows({}, row, row);
  rows_.push_back({std::move(name), std::move(item), -1, {}, {}, {}, {}, {}, {}});
  endInsertRows();
  return row;
}

void TransfersModel::Remove(int row) {
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

int TransfersModel::RowOf(int transferId) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].item.transferId == transferId) return static_cast<int>(i);
  }
  return -1;
}

void TransfersModel::SetStatus(int row, TransferStatus status) {
  TransferRow& changed = rows_[static_cast<std::size_t>(row)];
  changed.item.status = status;
  changed.waiting = std::chrono::seconds(0);
  // A new attempt measures its own speed.
  if (status != TransferStatus::Downloading) changed.rate.Clear();
  RowChanged(row);
}

// The percentage changes a hundred times a download, and only its own cell shows it.
void TransfersModel::SetPercent(int row, int percent) {
  rows_[static_cast<std::size_t>(row)].percent = percent;
  const QModelIndex cell = index(row, static_cast<int>(TransferColumn::Percent));
  emit dataChanged(cell, cell, {Qt::DisplayRole, kTransferSortRole});
}

void TransfersModel::SetReason(int row, std::string reason) {
  rows_[static_cast<std::size_t>(row)].reason = std::move(reason);
  RowChanged(row);
}

std::shared_ptr<std::atomic<bool>> TransfersModel::BeginAttempt(int row, int transferId) {
  TransferRow& changed = rows_[static_cast<std::size_t>(row)];
  changed.item.transferId = transferId;
  changed.percent = -1;
  changed.bytes = {};
  changed.rate.Clear();
  changed.reason.clear();
  changed.waiting = std::chrono::seconds(0);
  changed.cancel = std::make_shared<std::atomic<bool>>(false);
  RowChanged(row);
  return changed.cancel;
}

void TransfersModel::SetBytes(int row, TransferBytes bytes, TransferRate::Clock::time_point at) {
  TransferRow& changed = rows_[static_cast<std::size_t>(row)];
  changed.bytes = bytes;
  changed.waiting = std::chrono::seconds(0);
  changed.rate.Add(at, bytes.received);
  RowChanged(row);
}

void TransfersModel::SetWaiting(int row, std::chrono::seconds delay) {
  TransferRow& changed = rows_[static_cast<std::size_t>(row)];
  changed.waiting = delay;
  // The speed after the wait is the body's own, not an average over the time it stood still.
  changed.rate.Clear();
  RowChanged(row);
}

void TransfersModel::SetKept(int row, KeptPartialFile kept) {
  rows_[static_cast<std::size_t>(row)].kept = std::move(kept);
}

std::optional<KeptPartialFile> TransfersModel::TakeKept(int row) {
  std::optional<KeptPartialFile> kept;
  kept.swap(rows_[static_cast<std::size_t>(row)].kept);
  return kept;
}

void TransfersModel::RowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                   {Qt::DisplayRole, Qt::ToolTipRole, kTransferSortRole});
}

}  // namespace velmora
