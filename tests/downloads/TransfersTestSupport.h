#pragma once

#include <QTest>
#include <QTreeView>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "downloads/TransfersWindow.h"
#include "support/GuiTestSupport.h"
#include "support/LoopbackProxy.h"
#include "support/Mp3Frames.h"

namespace velmora::testing {

// The transfers window's tests: a main window, and a loopback server as the proxy of every
// download, whose answer depends on the URL's path:
//   /stall-headers/...  no answer until the server stops (the row stays "connecting")
//   /stall/...          1,000,000 bytes announced, 9 % sent, then nothing ("downloading")
//   /missing/...        404 ("error")
//   /once-missing/...   404 the first time it is asked for, then as "anything else"
//   /held/...           no answer to the first request until ReleaseHeld or the server stops
//                       (the row stays "connecting"; a 503 then), later ones as "anything else"
//   /slow/...           kFileBytes bytes, sent over about half a second, counted in inFlight
//   anything else       kFileBytes bytes ("finished")
class TransfersTest : public GuiTest {
 public:
  static constexpr std::size_t kFileBytes = 4096;
  struct InFlight {
    std::atomic<int>& current;
    std::atomic<int>& most;
  };

 protected:
  void SetUp() override;
  void TearDown() override;

  // A transfers window made and shown by the download command's own function; deleted by
  // TearDown.
  TransfersWindow* OpenTransfers();
  // Reopens the main window on a config.ini whose download limit is limit, then opens its
  // transfers window.
  TransfersWindow* OpenTransfersWithLimit(int limit);
  // Starts a download of path on the server into the test's directory, named name.
  void Add(TransfersWindow* transfers, const std::string& name, const std::string& path);
  std::string Url(const std::string& path) const { return "http://files.example" + path; }

  // Rows 0, 1 and 2: finishedName downloaded whole, "slow.mp3" stalled mid-body, "gone.mp3"
  // refused with a 404; waits until they show so.
  bool AddFinishedDownloadingAndFailedRows(TransfersWindow* transfers,
                                           const std::string& finishedName);
  // Waits until the row's "Status" cell reads status.
  bool WaitForStatus(TransfersWindow* transfers, int row, const std::string& status);
  // Whether the server has been asked for the URL, and how many times.
  bool Requested(const std::string& url) const;
  std::size_t TimesRequested(const std::string& url) const;
  // Lets every first request of a /held/ URL held so far have its answer.
  void ReleaseHeld() { ++heldRound; }
  // Right-clicks the row and returns the menu's enabled entries; chooses the entry choose,
  // when given.
  QStringList RightClickRow(TransfersWindow* transfers, int row, const QString& choose = {});
  // Runs open, which opens the row menu, and returns the menu's enabled entries; chooses the
  // entry choose, when given, else closes the menu.
  QStringList WithMenu(const std::function<void()>& open, const QString& choose);
  // Keeps the window's control record, so its workers are counted after the window is gone.
  void Watch(const TransfersWindow* transfers);
  // How many workers of the watched windows have not ended yet.
  int RunningWorkers() const;

  std::unique_ptr<LoopbackProxy> server;
  // The /slow/ answers being sent, and the most there were at once.
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  // Raised by ReleaseHeld: a held request waits while the round it came in is the current one.
  std::atomic<int> heldRound{0};
  std::vector<std::shared_ptr<const TransferControl>> watched;
};

// The list of a transfers window: one row per download, columns name, status, percent, size,
// speed and time left.
QTreeView* ListOf(const TransfersWindow* transfers);
// The text of a cell of the list, as UTF-8 bytes.
std::string CellText(const TransfersWindow* transfers, int row, int column);
// The row at the list's selection mark; -1 when there is none.
int CurrentRowOf(const TransfersWindow* transfers);
// The row's tooltip, as UTF-8 bytes.
std::string Tooltip(const TransfersWindow* transfers, int row);
// Whether a worker's report for transferId reaches the row (and no other): a progress report
// of a marker percentage for that id shows in that row alone. It leaves the marker there.
bool ReportsReachRow(TransfersWindow* transfers, int transferId, int row);

}  // namespace velmora::testing
