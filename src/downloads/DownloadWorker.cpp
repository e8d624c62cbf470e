#include "downloads/DownloadWorker.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "engines/AsciiText.h"
#include "engines/WebRequest.h"

namespace velmora {

namespace {

// The body is counted and reported in chunks of this size: after each one the percentage is
// worked out and the stop flag looked at.
constexpr std::size_t kChunkBytes = 512;
// libcurl's receive buffer: large pieces keep a fast transfer from costing a system call per
// 16 kB; and the destination file's buffer, which gathers chunks that arrive split. Both are
// fixed; neither grows with the body.
constexpr long kReceiveBufferBytes = 256 * 1024;
constexpr std::size_t kFileBufferBytes = 64 * 1024;
constexpr int kDonePercent = 100;

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The statuses after which libcurl asks again at the Location it was given.
bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Opens the partial file for writing, emptied, and holds an exclusive lock on it until it is
// closed; nothing when it cannot be created, or when another download holds it (two downloads
// to one destination would otherwise write into one file). The descriptor is not inherited by
// the players this program starts. A file found renamed or removed between the open and the
// lock is not the partial file any more, so the open is tried again.
std::FILE* OpenPartialFile(const std::string& path) {
  for (;;) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return nullptr;
    }
    struct stat opened {
    }, named{};
    const bool same = fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
                      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    if (!same) {
      close(fd);
      continue;
    }
    // Only a partial file left over from an earlier run is emptied: truncating a new, empty
    // file would make some file systems (ext4) write the whole body out when it is closed.
    if (opened.st_size > 0 && ftruncate(fd, 0) != 0) {
      close(fd);
      return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) close(fd);
    return file;
  }
}

// One download from request to end. Lives on the worker's thread; libcurl's callbacks call
// into it from inside curl_easy_perform. Callbacks never let an exception through libcurl's
// C frames: any failure becomes an aborted transfer.
class Download {
 public:
  bool StopAsked() const { return job_.control && job_.control->stop.load(); }

  explicit Download(TransferJob job)
      : job_(std::move(job)), partPath_(PartialFilePath(job_.destinationPath)) {}
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  ~Download() { CloseFile(); }

  void Run();

 private:
  enum class State { Waiting, Receiving, Stopped, Failed };

  bool Configure(CURL* curl);
  bool OpenBody();
  bool TakeBytes(const char* data, std::size_t size);
  bool Write(const char* data, std::size_t size);
  bool CountChunk(std::size_t size);
  // Writes, counts and reports one chunk; false when the download is to end (a stop was
  // asked for, or the write failed).
  bool ProcessChunk(const char* data, std::size_t size);
  bool Complete();
  void Abandon();
  bool CloseFile();

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  TransferJob job_;
  std::string partPath_;
  CURL* curl_ = nullptr;
  State state_ = State::Waiting;
  bool sawLocation_ = false;
  std::FILE* file_ = nullptr;
  bool createdFile_ = false;
  std::int64_t received_ = 0;
  std::int64_t totalKb_ = 0;  // 0 when the length is unknown or under one kilobyte
  int lastPercent_ = -1;
  char chunk_[kChunkBytes];
  std::size_t chunkFill_ = 0;
};

// A song may take long, so there is no overall time limit and no size cap, only the page
// requests' limits on connecting and on stalling.
bool Download::Configure(CURL* curl) {
  return SetWebGetOptions(curl, job_.url, FetchLimits{}) &&
         AllOptionsTook({
             curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes),
             // A proxy tunnel's answer is not the server's: only the server's headers come here.
             curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
             curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Download::OnHeader),
             curl_easy_setopt(curl, CURLOPT_HEADERDATA, static_cast<void*>(this)),
             curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Download::OnBody),
             curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(this)),
             curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L),
             curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Download::OnProgress),
             curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(this)),
         });
}

void Download::Run() {
  EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
  curl_ = curl.get();
  const bool performed = curl && Configure(curl.get()) && curl_easy_perform(curl.get()) == CURLE_OK;
  if (state_ == State::Stopped) {
    Abandon();
    return;
  }
  // An empty body calls no body callback: the answer is taken once the transfer is over.
  const bool complete = performed && state_ != State::Failed &&
                        (state_ == State::Receiving || OpenBody()) && Complete();
  if (state_ == State::Stopped) {
    Abandon();
    return;
  }
  if (!complete) {
    // The partial file goes first, so that whoever sees the failure finds it gone.
    Abandon();
    job_.window->PostTransferStatus(job_.transferId, kTransferFailed);
  }
}

// The final answer's headers are in: an error status fails the download before anything is
// reported or written; otherwise the window learns that the body begins, and the partial
// file is created.
bool Download::OpenBody() {
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) {
    state_ = State::Failed;
    return false;
  }
  job_.window->PostTransferStatus(job_.transferId, kTransferOpened);
  file_ = OpenPartialFile(partPath_);
  if (file_ == nullptr) {
    state_ = State::Failed;
    return false;
  }
  createdFile_ = true;
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferBytes);
  curl_off_t length = -1;
  curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  totalKb_ = length > 0 ? static_cast<std::int64_t>(length) >> 10 : 0;
  state_ = State::Receiving;
  return true;
}

bool Download::Write(const char* data, std::size_t size) {
  // Only this thread uses the file, so stdio's per-call lock is left out.
  if (fwrite_unlocked(data, 1, size, file_) == size) return true;
  state_ = State::Failed;
  return false;
}

// Counts and reports one chunk that has been written; false when a stop was asked for.
bool Download::CountChunk(std::size_t size) {
  received_ += static_cast<std::int64_t>(size);
  // Whole kilobytes on both sides; no percentage while the total is unknown.
  const int percent = totalKb_ > 0 ? static_cast<int>(received_ / 1024 * 100 / totalKb_) : -1;
  if (StopAsked()) {
    state_ = State::Stopped;
    return false;
  }
  if (percent >= 0 && percent != lastPercent_) {
    lastPercent_ = percent;
    job_.window->PostTransferProgress(job_.transferId, percent);
  }
  return true;
}

bool Download::ProcessChunk(const char* data, std::size_t size) {
  return Write(data, size) && CountChunk(size);
}

// Cuts what libcurl delivers into whole chunks; a last partial chunk waits for Complete. The
// whole chunks of a piece go to the file in one write, straight from libcurl's buffer, and
// are then counted one by one as the loop of single chunks would: the same reports, the
// stop flag looked at after each, without a copy and a call per 512 bytes.
bool Download::TakeBytes(const char* data, std::size_t size) {
  while (size > 0) {
    if (chunkFill_ == 0 && size >= kChunkBytes) {
      const std::size_t whole = size - size % kChunkBytes;
      if (!Write(data, whole)) return false;
      for (std::size_t counted = 0; counted < whole; counted += kChunkBytes) {
        if (!CountChunk(kChunkBytes)) return false;
      }
      data += whole;
      size -= whole;
      continue;
    }
    const std::size_t taken = std::min(kChunkBytes - chunkFill_, size);
    std::copy(data, data + taken, chunk_ + chunkFill_);
    chunkFill_ += taken;
    data += taken;
    size -= taken;
    if (chunkFill_ == kChunkBytes) {
      chunkFill_ = 0;
      if (!ProcessChunk(chunk_, kChunkBytes)) return false;
    }
  }
  return true;
}

// The whole body has arrived: the last chunk, then 100 if the sizes gave none, then the
// file takes the destination's place.
bool Download::Complete() {
  if (chunkFill_ > 0 && !ProcessChunk(chunk_, chunkFill_)) return false;
  chunkFill_ = 0;
  // The file is closed, and its last write checked, before it takes the destination's place;
  // a second descriptor of it keeps the lock until then, so that no other download can take
  // the partial file over in between.
  const int lock = dup(fileno(file_));
  const bool whole = lock >= 0 && CloseFile();
  const bool placed = whole && std::rename(partPath_.c_str(), job_.destinationPath.c_str()) == 0;
  if (!placed) Abandon();  // still under the lock
  createdFile_ = false;
  if (lock >= 0) close(lock);
  if (!placed) {
    state_ = State::Failed;
    return false;
  }
  if (lastPercent_ != kDonePercent)
    job_.window->PostTransferProgress(job_.transferId, kDonePercent);
  job_.window->PostTransferDone(job_.transferId);
  return true;
}

// True when the data reached the file system (or no file was open).
bool Download::CloseFile() {
  if (file_ == nullptr) return true;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

// A failed or stopped download removes only the file it wrote itself.
void Download::Abandon() {
  // Removed before it is closed: while the lock is held, the name is still this download's.
  if (createdFile_) std::remove(partPath_.c_str());
  createdFile_ = false;
  CloseFile();
}

std::size_t Download::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& download = *static_cast<Download*>(self);
  const std::size_t total = size * count;
  const std::string_view line(data, total);
  if (download.state_ != State::Waiting) return total;  // trailers of a chunked body
  if (StartsWithNoCase(line, "http/")) download.sawLocation_ = false;
  if (StartsWithNoCase(line, "location:")) download.sawLocation_ = true;
  if (line != "\r\n" && line != "\n") return total;
  long status = 0;
  curl_easy_getinfo(download.curl_, CURLINFO_RESPONSE_CODE, &status);
  // An interim answer, or a redirect that libcurl is about to follow.
  if (status / 100 == 1 || (IsFollowedRedirect(status) && download.sawLocation_)) return total;
  try {
    return download.OpenBody() ? total : 0;
  } catch (...) {
    download.state_ = State::Failed;
    return 0;
  }
}

std::size_t Download::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& download = *static_cast<Download*>(self);
  const std::size_t total = size * count;
  try {
    if (download.state_ == State::Waiting && !download.OpenBody()) return 0;
    return download.TakeBytes(data, total) ? total : 0;
  } catch (...) {
    download.state_ = State::Failed;
    return 0;
  }
}

// Called while the transfer waits as well, so a stop does not wait for the next chunk.
int Download::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& download = *static_cast<Download*>(self);
  if (!download.StopAsked()) return 0;
  download.state_ = State::Stopped;
  return 1;
}

}  // namespace

std::string PartialFilePath(const std::string& destinationPath) {
  return destinationPath + ".part";
}

void DownloadWorker(TransferJob job) {
  try {
    Download download(std::move(job));
    download.Run();
  } catch (...) {
    // Reporting itself failed (no memory): the worker ends; the process goes on.
  }
}

bool StartDownloadWorker(TransferJob job) {
  // The thread keeps its own reference so the count outlives the job it moves away.
  std::shared_ptr<TransferControl> control = job.control;
  if (control) ++control->running;
  auto window = job.window;
  const int id = job.transferId;
  try {
    std::thread([job = std::move(job), control]() mutable {
      DownloadWorker(std::move(job));
      if (control) --control->running;
    }).detach();
    return true;
  } catch (const std::system_error&) {
    if (control) --control->running;
    window->PostTransferStatus(id, kTransferFailed);
    return false;
  }
}

}  // namespace velmora
