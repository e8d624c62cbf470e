#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloads/FileTags.h"
#include "downloads/KeptPartialFile.h"
#include "engines/DeclaredFile.h"

namespace velmora {

// How much of a body has arrived, and how long it is: total is -1 while the answer declared
// no length.
struct TransferBytes {
  std::int64_t received = 0;
  std::int64_t total = -1;

  bool operator==(const TransferBytes&) const = default;
};

// Where a download worker reports. Every call is made on the worker's thread and must return
// at once (post a message to the window and go on); a worker's calls arrive in this order:
// PostTransferStatus(0), rising PostTransferProgress, PostTransferDone; or
// PostTransferStatus(1) alone; or PostTransferStatus(0), some progress, PostTransferStatus(1);
// or, after a stop, nothing more. PostTransferBytes comes between them: once as the body
// begins (0 received, or what a kept partial file holds), then at most every
// kBytesReportInterval while it arrives, and once more with the last count just before
// PostTransferDone or the failure's status (and its PostTransferKept, when there is one).
class TransferNotify {
 public:
  virtual ~TransferNotify() = default;
  // 0: the server answered and the body begins; 1: the download failed.
  virtual void PostTransferStatus(int transferId, int status) = 0;
  virtual void PostTransferProgress(int transferId, int percent) = 0;
  virtual void PostTransferBytes(int transferId, TransferBytes bytes) = 0;
  // Why the download failed ("HTTP 404 Not Found", libcurl's text, the system's reason),
  // posted just before the failure's PostTransferStatus(1); or, while the body arrives, why
  // it waits to go on ("retrying in 2 s: REASON"), and "" once it goes on.
  virtual void PostTransferReason(int transferId, const std::string& reason) = 0;
  // The whole body is in the destination file. A reason posted just before it is a note on
  // a success (why the file got no tags), not a failure.
  virtual void PostTransferDone(int transferId) = 0;
  // The body broke off, and the download waits this long before it tries to go on; posted
  // just before the wait's reason. The wait lasts until the next PostTransferBytes (the body
  // flows again) or the failure's status. A receiver that shows no wait may ignore it.
  virtual void PostTransferWaiting(int /*transferId*/, std::chrono::seconds /*delay*/) {}
  // The download failed on the network after its tries to go on, and its partial file stays
  // for a later attempt to go on from (TransferJob::kept); posted just before the failure's
  // reason. From this call on the receiver owns the file: it hands the record to the next
  // attempt or removes the file, also when it has no use for it.
  virtual void PostTransferKept(int transferId, const KeptPartialFile& kept) = 0;
  // The body begins (again) in this partial file, with this validator: a record of the
  // file for whoever wants to go on from it should the process end before the download
  // does. The worker still owns the file. A receiver that keeps no state may ignore it.
  virtual void PostTransferWriting(int /*transferId*/, const KeptPartialFile& /*writing*/) {}
};

inline constexpr int kTransferOpened = 0;
inline constexpr int kTransferFailed = 1;

// The least time between two sampled PostTransferBytes of one download: a window redraws a
// row no more often than this, however fast the bytes come.
inline constexpr std::chrono::milliseconds kBytesReportInterval{200};

// What a transfers window shares with the workers it starts. stop is set by the window's GUI
// thread when the window closes; a set flag abandons every download not finished yet (seen
// within a fraction of a second in every phase) and deletes its partial file. running counts
// the workers StartDownloadWorker started on it that have not ended yet: a worker leaves it
// only after its last report and once it holds no part of its job (its partial file is gone
// by then), so whoever keeps the record may wait on it past the window's end, as the close
// procedure does.
struct TransferControl {
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
};

// One worker's job, a copy of its row's record. The worker shares ownership of the notify
// object and of the control record, so it may outlive the window it reports to. No control
// record: the download is never stopped and nobody counts it. cancel, when there is one, is
// this download's own stop flag: set (by the window's GUI thread), it stops this download
// alone as the control record's stop flag stops them all. kept, when there is one, is the
// partial file an earlier attempt of the same row kept (PostTransferKept): the job owns it.
// declared, when there is one, is what the hit's source declares of the file (its size, a
// digest): a finished file that differs from it is not placed (see DownloadWorker).
// tags, when there are some, go into the complete file before it takes its place
// (WriteFileTags); when they cannot, the file is placed as it arrived and the download still
// succeeds, its PostTransferReason saying why just before PostTransferDone. foldersUnder, when
// set, is the download directory the destination lies under: the folders between them that
// are missing (a name template's "Artist/") are made as the body begins; any other missing
// folder fails the download.
struct TransferJob {
  int transferId = 0;
  std::shared_ptr<TransferNotify> notify;
  std::string url;
  std::string destinationPath;
  std::shared_ptr<TransferControl> control;
  std::shared_ptr<const std::atomic<bool>> cancel{};
  std::optional<KeptPartialFile> kept{};
  std::optional<DeclaredFile> declared{};
  std::optional<FileTags> tags{};
  std::string foldersUnder{};
};

// How many names a download tries for its partial file before it gives up.
inline constexpr int kPartialFileNames = 100;

// The names a download's partial file may have, beside the destination: attempt 0 is
// "NAME.part", attempt n "NAME.n.part", up to kPartialFileNames - 1. A download writes the
// body to a new file it creates at the first free one of these names (never one that stood
// there: a leftover, a user's file or a link stays untouched) and renames it over the
// destination only when the body has arrived whole, so a failure never touches a file that
// stood at the destination. Two downloads to one destination thus write two partial files;
// the one that completes last is the file in the end.
std::string PartialFilePath(const std::string& destinationPath, int attempt);

// Starts a detached thread running DownloadWorker on the job, counted in the job's control
// record while it runs; nobody joins it. Returns false (after posting PostTransferStatus(1),
// removing the job's kept file, and leaving the count as it was) when no thread could be
// started.
bool StartDownloadWorker(TransferJob job);

// Fetches the job's http or https URL into its destination path and reports through its
// notify object. Only a final 200 answer, whole, is saved, or, after a network failure
// mid-body, the partial file this download created completed by 206 answers to its own
// range requests (see DownloadResume.h; guarded by If-Range), each of the file begun and as
// long as its Content-Range says. When the tries to go on fail too, on the network, and the
// first answer named a validator, the partial file is kept and reported (PostTransferKept);
// any other failure, and a stop, removes it. A job's kept file is taken over only while it is
// still that very file (a regular file of its device, inode, size and times as kept, no link
// at its name) and then asked for from its end as a try to go on would be; a 200 to that
// request replaces it by a fresh partial file. Anything else at its name stays untouched,
// and the download starts anew. A destination holding a NUL byte, or an existing file the
// user may not write (WriteRefusal), fails the download and stays as it was.
// Proxies come from the http_proxy family of environment variables. Needs curl_global_init
// to have run.
void DownloadWorker(TransferJob job);

// Waits until no worker counted in these records runs, at most for the given time; true when
// none does. Blocks the calling thread: meant for the end of the process, when nothing else
// is left to do.
bool WaitForWorkersToEnd(const std::vector<std::shared_ptr<const TransferControl>>& controls,
                         std::chrono::milliseconds limit);

}  // namespace velmora
