#pragma once

#include <QAbstractTableModel>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloads/DownloadWorker.h"
#include "downloads/TransferItem.h"
#include "downloads/TransferRate.h"

namespace velmora {

// The role whose values the list sorts a column by: texts for "Name" and "Status", numbers
// for the others (an unknown one sorts first).
inline constexpr int kTransferSortRole = Qt::UserRole;

// The transfers list's columns, in the order shown.
enum class TransferColumn : int { Name, Status, Percent, Size, Speed, TimeLeft, Count };

// What one row of the transfers list shows, beside the record its download is started from.
struct TransferRow {
  std::string name;
  TransferItem item;
  int percent = -1;  // -1 until the first progress report
  TransferBytes bytes{};
  TransferRate rate;
  // Why the last attempt failed, or why it waits to try again ("retrying in 4 s: ..."): the
  // row's tooltip while it is an error or running.
  std::string reason;
  // While its download waits to try to go on: how long it waits ("retrying in 4 s" in
  // "Status", no speed or time left); zero otherwise.
  std::chrono::seconds waiting{0};
  // The running attempt's own stop flag, shared with its worker.
  std::shared_ptr<std::atomic<bool>> cancel;
  // The partial file the last attempt kept for "Retry"; the row owns it (see KeptPartialFile).
  std::optional<KeptPartialFile> kept;
};

// The rows of a transfers window, in the order added; the window owns it and changes it on
// the GUI thread only. The cells are texts: the row's name, its status, the bare percentage,
// the size, and while it downloads its speed and the time left.
class TransfersModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Appends a row; returns its index.
  int Add(std::string name, TransferItem item);
  void Remove(int row);
  // The row whose record has this transfer id; -1 when none has.
  int RowOf(int transferId) const;
  const TransferRow& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  void SetStatus(int row, TransferStatus status);
  void SetPercent(int row, int percent);
  void SetReason(int row, std::string reason);
  // A new attempt of the row's download under a new transfer id: what the last one showed
  // goes; returns the attempt's stop flag.
  std::shared_ptr<std::atomic<bool>> BeginAttempt(int row, int transferId);
  // A byte count, seen at the given time: the speed is worked out from the recent ones. It
  // ends a wait: the body flows again.
  void SetBytes(int row, TransferBytes bytes, TransferRate::Clock::time_point at);
  // The row's download waits this long before it tries to go on; until the next byte count
  // or status its speed is not known, and the one after is worked out anew.
  void SetWaiting(int row, std::chrono::seconds delay);
  // The row's kept partial file: set as its worker reports it, taken by whoever removes the
  // file or hands it to the next attempt. The model never removes a file.
  void SetKept(int row, KeptPartialFile kept);
  std::optional<KeptPartialFile> TakeKept(int row);

 private:
  QString CellText(const TransferRow& row, TransferColumn column) const;
  QVariant SortKey(const TransferRow& row, TransferColumn column) const;
  void RowChanged(int row);

  std::vector<TransferRow> rows_;
};

}  // namespace velmora
