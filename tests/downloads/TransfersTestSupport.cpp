/*
 * Drives the transfers window with real downloads that end, stall or fail on demand. SetUp starts
 * a loopback server, names it in http_proxy and then opens the main window; the server's handler
 * picks an answer from the requested URL, so a test steers a row just by the path it adds. Tests
 * then poll the list's cells while Qt handles events, because workers report from outside the
 * test's own flow. The server's request log and the fixture's atomic counters are shared between
 * the handler and the test. TearDown depends on its order: window, server, wait for workers,
 * deferred deletions.
 */
#include "TransfersTestSupport.h"

#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <cstdlib>

#include "WorkerReports.h"
#include "downloads/DownloadCommand.h"
#include "downloads/DownloadWorker.h"
#include "ui/TextBridge.h"

namespace velmora::testing {
namespace {

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

std::size_t TimesAsked(const LoopbackProxy& server, const std::string& target) {
  const std::vector<SeenRequest> seen = server.Requests();
  return static_cast<std::size_t>(std::count_if(
      seen.begin(), seen.end(), [&](const SeenRequest& one) { return one.target == target; }));
}

// A body sent in pieces with pauses between them, counted as in flight from the request
// until the server lets go of the answer.
void AnswerSlowly(TransfersTest::InFlight counts, const LoopbackProxy& server,
                  httplib::Response& response) {
  const int now = ++counts.current;
  // Raises the peak without a lock. A failed exchange reloads most, so the loop ends once this
  // thread has stored its count or another has stored one at least as high.
  for (int most = counts.most.load();
       now > most && !counts.most.compare_exchange_weak(most, now);) {
  }
  // 4096 / 8 gives pieces of 512 bytes: eight writes with a 60 ms pause before all but the first,
  // so about 420 ms in total.
  constexpr std::size_t kPiece = TransfersTest::kFileBytes / 8;
  response.set_content_provider(
      TransfersTest::kFileBytes, "audio/mpeg",
      [&server](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) server.WaitUnlessStopping(std::chrono::milliseconds(60));
        const std::string piece = SilentMp3(TransfersTest::kFileBytes).substr(offset, kPiece);
        return sink.write(piece.data(), piece.size());
      },
      [counts](bool) { --counts.current; });
}

// Waits for the round to change, or the server to stop.
void Hold(const LoopbackProxy& server, const std::atomic<int>& round) {
  // The round is read on arrival, so a release made before this request came does not free it.
  // Polling every 10 ms also notices the server stopping, which ends the wait.
  const int came = round.load();
  while (round.load() == came && server.WaitUnlessStopping(std::chrono::milliseconds(10))) {
  }
}

void Answer(const LoopbackProxy& server, TransfersTest::InFlight counts,
            const std::atomic<int>& heldRound, const httplib::Request& request,
            httplib::Response& response) {
  const std::string& target = request.target;
  // The first request is recognised by a count of 1, so the log must already hold the current
  // request when this runs. A repeat of the same URL matches no later branch and gets the plain
  // body at the end.
  if (Contains(target, "/held/") && TimesAsked(server, target) == 1) {
    Hold(server, heldRound);
    response.status = 503;
    return;
  }
  if (Contains(target, "/slow/")) {
    AnswerSlowly(counts, server, response);
    return;
  }
  if (Contains(target, "/stall-headers/")) {
    server.WaitUnlessStopping(std::chrono::seconds(60));
    response.status = 503;
    return;
  }
  if (Contains(target, "/once-missing/") && TimesAsked(server, target) == 1) {
    response.status = 404;
    return;
  }
  if (Contains(target, "/missing/")) {
    response.status = 404;
    response.set_content("Not found", "text/plain");
    return;
  }
  if (Contains(target, "/stall/")) {
    response.set_content_provider(1'000'000, "audio/mpeg",
                                  [&server](size_t offset, size_t, httplib::DataSink& sink) {
                                    // The first piece goes out at offset 0; later calls only wait.
                                    // When the server stops, the false result makes httplib
                                    // abandon the answer, although most of the announced 1,000,000
                                    // bytes were not sent.
                                    if (offset > 0)
                                      return server.WaitUnlessStopping(std::chrono::seconds(60));
                                    const std::string start = SilentMp3(100'000);
                                    return sink.write(start.data(), start.size());
                                  });
    return;
  }
  response.set_content(SilentMp3(TransfersTest::kFileBytes), "audio/mpeg");
}

}  // namespace

void TransfersTest::SetUp() {
  GuiTest::SetUp();
  server = std::make_unique<LoopbackProxy>(
      [this](const httplib::Request& request, httplib::Response& response) {
        Answer(*server, {inFlight, mostInFlight}, heldRound, request, response);
      });
  // A proxy exception inherited from the developer's shell could send requests past the loopback
  // server, and files.example is a reserved name with no real host behind it.
  for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  setenv("http_proxy", server->Url().c_str(), 1);
  OpenMainWindow();
}

void TransfersTest::TearDown() {
  if (window) delete window->TransfersWindow();
  // Ends every stalled answer, so the workers end. A stalled answer reads the proxy through
  // `server` until the proxy's destructor has joined it, and reset() would empty the pointer
  // before destroying the proxy; so the proxy goes first and the pointer after it.
  delete server.get();
  (void)server.release();
  // qWaitFor keeps handling events while it waits, so workers that need the main thread to finish
  // can do so. The count comes from the control records kept by Watch, as the window is already
  // gone.
  EXPECT_TRUE(QTest::qWaitFor([this] { return RunningWorkers() == 0; }, 60000));
  // Ordinary event processing can leave deleteLater objects pending outside their event loop, so
  // they are flushed explicitly before the base class tears down.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  unsetenv("http_proxy");
  GuiTest::TearDown();
}

TransfersWindow* TransfersTest::OpenTransfers() {
  TransfersWindow* transfers = window->TransfersForDownload();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(transfers));
  Watch(transfers);
  return transfers;
}

TransfersWindow* TransfersTest::OpenTransfersWithLimit(int limit) {
  // Starting from the current settings changes the limit alone.
  SettingsValues settings = window->CurrentSettings();
  settings.maxDownloads = limit;
  OpenMainWindow(settings);
  return OpenTransfers();
}

void TransfersTest::Watch(const TransfersWindow* transfers) {
  if (!transfers) return;
  std::shared_ptr<const TransferControl> control = transfers->Control();
  // A record is stored once however often its window is opened; a duplicate would make two running
  // workers count as four.
  if (std::find(watched.begin(), watched.end(), control) == watched.end()) {
    watched.push_back(std::move(control));
  }
}

int TransfersTest::RunningWorkers() const {
  int running = 0;
  for (const auto& control : watched) running += control->running.load();
  return running;
}

void TransfersTest::Add(TransfersWindow* transfers, const std::string& name,
                        const std::string& path) {
  transfers->AddTransfer(name, Url(path), dir.File(name));
}

// The row numbers hold only if the list was empty before. The waits run in turn and stop at the
// first failure, each with its own time limit.
bool TransfersTest::AddFinishedDownloadingAndFailedRows(TransfersWindow* transfers,
                                                        const std::string& finishedName) {
  Add(transfers, finishedName, "/files/" + finishedName);
  Add(transfers, "slow.mp3", "/stall/slow.mp3");
  Add(transfers, "gone.mp3", "/missing/gone.mp3");
  return WaitForStatus(transfers, 0, "finished") && WaitForStatus(transfers, 1, "downloading") &&
         WaitForStatus(transfers, 2, "error");
}

bool TransfersTest::WaitForStatus(TransfersWindow* transfers, int row, const std::string& status) {
  // A row that does not exist yet reads as empty text, so waiting may begin before it appears.
  const bool reached =
      QTest::qWaitFor([&] { return CellText(transfers, row, 1) == status; }, 20000);
  EXPECT_TRUE(reached) << "row " << row << " shows " << CellText(transfers, row, 1) << ", not "
                       << status;
  return reached;
}

bool TransfersTest::Requested(const std::string& url) const {
  return TimesRequested(url) > 0;
}

std::size_t TransfersTest::TimesRequested(const std::string& url) const {
  return TimesAsked(*server, url);
}

QStringList TransfersTest::RightClickRow(TransfersWindow* transfers, int row,
                                         const QString& choose) {
  QTreeView* list = ListOf(transfers);
  // The events go to the native window, so the cell's centre is converted from viewport to window
  // coordinates. The row must be scrolled into view.
  const QPoint at =
      list->viewport()->mapTo(transfers, list->visualRect(list->model()->index(row, 0)).center());
  return WithMenu(
      [&] {
        QTest::mousePress(transfers->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(transfers->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
      },
      choose);
}

QStringList TransfersTest::WithMenu(const std::function<void()>& open, const QString& choose) {
  QStringList enabled;
  {
    // The watch is in place before open() runs, so it catches the menu as it appears, and the
    // inner block ends it before the remaining events are handled.
    PopupWatch watch([&](QMenu* menu) {
      EXPECT_EQ(menu->objectName(), "transferRowMenu");
      enabled = EnabledEntries(*menu);
      ChooseOrClose(*menu, choose);
    });
    open();
    EXPECT_TRUE(watch.Seen());
  }
  QCoreApplication::processEvents();
  return enabled;
}

std::string Tooltip(const TransfersWindow* transfers, int row) {
  return ToBytes(ListOf(transfers)->model()->index(row, 0).data(Qt::ToolTipRole).toString());
}

QTreeView* ListOf(const TransfersWindow* transfers) {
  return Find<QTreeView>(transfers, "transferList");
}

std::string CellText(const TransfersWindow* transfers, int row, int column) {
  const QTreeView* list = ListOf(transfers);
  const QAbstractItemModel* model = list ? list->model() : nullptr;
  // A missing list or row gives empty text, which lets callers poll safely during changes.
  if (model == nullptr || row >= model->rowCount()) return {};
  return ToBytes(model->index(row, column).data().toString());
}

int CurrentRowOf(const TransfersWindow* transfers) {
  const QModelIndex current = ListOf(transfers)->currentIndex();
  return current.isValid() ? current.row() : -1;
}

bool ReportsReachRow(TransfersWindow* transfers, int transferId, int row) {
  constexpr int kMarker = 37;
  std::vector<std::string> before;
  for (int i = 0; i < transfers->RowCount(); ++i) before.push_back(CellText(transfers, i, 2));
  WorkerReports(*transfers).PostTransferProgress(transferId, kMarker);
  // With percents "100", "9" and "" and row 1, the cells must now read "100", "37" and "". The
  // report is applied synchronously, so no wait is needed.
  for (int i = 0; i < transfers->RowCount(); ++i) {
    const std::string expected = i == row ? std::to_string(kMarker) : before[i];
    if (CellText(transfers, i, 2) != expected) return false;
  }
  // For a row past the end, the loop only proves that nothing changed, so the result must still be
  // false.
  return row < transfers->RowCount();
}

}  // namespace velmora::testing
