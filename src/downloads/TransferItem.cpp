#include "downloads/TransferItem.h"

namespace velmora {

const char* StatusText(TransferStatus status) {
  switch (status) {
    case TransferStatus::Paused:
      return "paused";
    case TransferStatus::Connecting:
      return "connecting";
    case TransferStatus::Downloading:
      return "downloading";
    case TransferStatus::Finished:
      return "finished";
    case TransferStatus::Queued:
      return "queued";
    case TransferStatus::Error:
      return "error";
    case TransferStatus::Cancelled:
      return "cancelled";
    case TransferStatus::Interrupted:
      return "interrupted";
  }
  return "";
}

}  // namespace velmora
