#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <vector>

#include "downloads/DownloadQueue.h"
#include "downloads/TransferRate.h"

namespace velmora {

// The role whose values the list sorts a column by: texts for "Name" and "Status", numbers
// for the others (an unknown one sorts first).
inline constexpr int kTransferSortRole = Qt::UserRole;

// The transfers list's columns, in the order shown.
enum class TransferColumn : int { Name, Status, Percent, Size, Speed, TimeLeft, Count };

// The rows of a download queue as a table, in the queue's order: the row's name, its status,
// the bare percentage, the size, and while it downloads its speed and the time left. It
// observes the queue and keeps nothing of a row but its speed (worked out from the byte
// counts as they arrive, at the times the clock tells). GUI thread only; the queue must
// outlive it.
class TransfersModel : public QAbstractTableModel, private DownloadQueueObserver {
  Q_OBJECT

 public:
  using Clock = std::function<TransferRate::Clock::time_point()>;

  explicit TransfersModel(DownloadQueue& queue, QObject* parent = nullptr,
                          Clock clock = &TransferRate::Clock::now);
  ~TransfersModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QueuedDownload& At(int row) const { return queue_.At(row); }

 private:
  void BeforeRowAdded(int row) override;
  void RowAdded(int row) override;
  void BeforeRowRemoved(int row) override;
  void RowRemoved(int row) override;
  void RowChanged(int row, QueueChange change) override;

  QString CellText(int row, TransferColumn column) const;
  QVariant SortKey(int row, TransferColumn column) const;
  bool Flowing(int row) const;
  void WholeRowChanged(int row);

  DownloadQueue& queue_;
  Clock clock_;
  // Each row's speed, by the queue's row.
  std::vector<TransferRate> rates_;
};

}  // namespace velmora
