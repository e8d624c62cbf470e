#pragma once

namespace velmora {

// What the close procedure asks of the transfers window.
class TransfersShutdown {
 public:
  virtual ~TransfersShutdown() = default;
  // True only when the user has just confirmed cancelling active transfers. Whenever it does
  // not keep the transfers window open, it closes it and tells the main window.
  virtual bool CloseForShutdown() = 0;
};

}  // namespace velmora
