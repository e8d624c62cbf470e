#include "downloads/DownloadWorker.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/FileIo.h"
#include "base/SystemPath.h"
#include "downloads/AudioCheck.h"
#include "downloads/DownloadResume.h"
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
// The final status that is a download; and the one that answers this download's own range
// request, when it goes on after a broken connection.
constexpr long kSongStatus = 200;
constexpr long kRangeStatus = 206;

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using MultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

// How long the transfer waits on its sockets before it looks at the stop flag again, in
// every phase: resolving, connecting, waiting for headers, receiving.
constexpr int kStopCheckMs = 100;
// How often WaitForWorkersToEnd looks at the counts.
constexpr std::chrono::milliseconds kWaitStepMs{5};

// A new file at path that nobody else had: nothing that stood there (a file, a link, a
// planted name) is opened. The descriptor is not inherited by the players this program
// starts; it reads too, for the check of the finished file. -1, with errno, otherwise.
int CreateNewFile(const std::string& path) {
  const char* name = SystemPath(path);
  if (name == nullptr) return -1;
  return ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Whether path still names the file open as fd (and not a file put in its place since).
bool NamesFile(const std::string& path, int fd) {
  const char* name = SystemPath(path);
  struct stat opened {
  }, named{};
  return name != nullptr && ::fstat(fd, &opened) == 0 && ::lstat(name, &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool RemoveName(const std::string& path) {
  const char* name = SystemPath(path);
  return name != nullptr && ::unlink(name) == 0;
}

bool RenameName(const std::string& from, const std::string& to) {
  const char* source = SystemPath(from);
  const char* target = SystemPath(to);
  return source != nullptr && target != nullptr && ::rename(source, target) == 0;
}

// Renaming over a file needs only its folder's permission, so a file the user may not write
// (WriteRefusal: also one without its owner's write bit, for root too) is asked as a write
// would ask it. True also when no file stands there; otherwise errno says why.
bool MayReplace(const std::string& path) {
  const int refusal = WriteRefusal(path);
  if (refusal == 0 || refusal == ENOENT) return true;
  errno = refusal;
  return false;
}

// The destination's missing folders under root (a name template's "Artist/"), made as its
// body begins, so a download that fails before it leaves none; false with errno when one
// cannot be made. Without a root, or above it, nothing is made: the partial file's creation
// then fails as for any missing folder.
bool MakeFolders(const std::string& destinationPath, const std::string& root) {
  const std::filesystem::path folder =
      std::filesystem::path(destinationPath).parent_path().lexically_normal();
  std::error_code error;
  if (root.empty() || folder.empty() || std::filesystem::is_directory(folder, error)) return true;
  const std::string base = (std::filesystem::path(root).lexically_normal() / "").string();
  if (folder.string().compare(0, base.size(), base) != 0) return true;
  std::filesystem::create_directories(folder, error);
  if (error) errno = error.value();
  return !error;
}

// Creates the partial file at the first free name beside the destination (NAME.part,
// NAME.1.part, ...) and sets path to it; -1 when every name is taken or the folder refuses.
int CreatePartialFile(const std::string& destinationPath, std::string& path) {
  for (int attempt = 0; attempt < kPartialFileNames; ++attempt) {
    std::string candidate = PartialFilePath(destinationPath, attempt);
    const int fd = CreateNewFile(candidate);
    if (fd >= 0) {
      path = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// "HTTP 404 Not Found": the status and the reason phrase the server gave with it, if any.
std::string HttpStatusText(long status, std::string_view statusLine) {
  std::string text = "HTTP " + std::to_string(status);
  const std::size_t code = statusLine.find(' ');
  const std::size_t phrase = code == std::string_view::npos ? code : statusLine.find(' ', code + 1);
  if (phrase == std::string_view::npos || phrase + 1 >= statusLine.size()) return text;
  text += ' ';
  // Only printable text from the server goes into the window.
  for (const char c : statusLine.substr(phrase + 1)) text += (c >= 0x20 && c < 0x7F) ? c : ' ';
  return text;
}

// One download from request to end. Lives on the worker's thread; libcurl's callbacks call
// into it from inside curl_multi_perform. Callbacks never let an exception through libcurl's
// C frames: any failure becomes an aborted transfer.
class Download {
 public:
  bool StopAsked() const {
    return (job_.control && job_.control->stop.load()) || (job_.cancel && job_.cancel->load());
  }

  explicit Download(TransferJob job) : job_(std::move(job)) {}
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  ~Download() { Abandon(); }

  void Run();

 private:
  // Waiting: a response's headers are arriving. Following: a redirect's headers have ended;
  // libcurl asks again at its Location, or the transfer ends on it. Receiving: a final 200's
  // body goes to the partial file.
  enum class State { Waiting, Following, Receiving, Stopped, Failed };

  bool Configure(CURL* curl);
  // Takes over the job's kept partial file while it is still that file.
  void TakeOverKeptFile();
  bool UseTakenOverFile(int fd);
  // A 200 to the request for the rest of a file taken over: it goes, and a fresh partial file
  // takes its place as for a first answer.
  void DropTakenOverFile();
  bool Perform(CURL* curl);
  // Perform, then BodyHasItsLength; true when both hold.
  bool Transfer(CURL* curl);
  bool BodyHasItsLength();
  // After a network failure mid-body: waits, then asks for the rest (or, without a
  // validator, for the whole file again), up to kResumeTries times; true once a try ended
  // without an error.
  bool PerformRetries(CURL* curl, bool performed);
  bool MayResume() const;
  bool WaitBeforeTry(std::chrono::seconds delay) const;
  bool AskForTheRest(CURL* curl);
  // The answer to a range request: a 206 of the asked range appends, a 200 starts the file
  // again; false when neither.
  bool OpenResumedBody(long status);
  bool IsTheRestAskedFor() const;
  void TakeRangeTotal();
  bool StartFileAgain();
  // Tells the partial file's record as the body begins, when a validator lets a later run
  // go on from it.
  void ReportWriting();
  // Posts PostTransferStatus(kTransferOpened), once per download; true when it did now.
  bool ReportOpened();
  // The body of a whole file begins: its declared length (if any) is taken as the total.
  void StartReceiving();
  void EndHeaderBlock();
  bool OpenBody();
  bool TakeBytes(const char* data, std::size_t size);
  bool Write(const char* data, std::size_t size);
  bool WriteTagInFront(const char* data, std::size_t size);
  bool CountChunk(std::size_t size);
  // Posts the byte count when kBytesReportInterval has passed since the last one, or always.
  void ReportBytes(bool always);
  // Writes, counts and reports one chunk; false when the download is to end (a stop was
  // asked for, or the write failed).
  bool ProcessChunk(const char* data, std::size_t size);
  bool Complete();
  bool PlaceFile();
  // Whether the finished file may take the destination's place (FinishedFileRefusal); when
  // not, why is the download's reason.
  bool PassesChecks();
  void WriteTags();
  // After the tries to go on failed: the record of the partial file when it stays for
  // "Retry" (its last bytes written and the file closed); none when it is to go.
  std::optional<KeptPartialFile> KeepForRetry();
  void HandOver(const KeptPartialFile& kept);
  void Abandon();
  bool CloseFile();
  void Fail(std::string reason);
  void FailWithErrno(const char* what);
  std::string FailureReason(CURLcode result) const;
  void ReportFailure(CURLcode result);
  CURLcode result_ = CURLE_OK;

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

  TransferJob job_;
  std::string partPath_;
  CURL* curl_ = nullptr;
  State state_ = State::Waiting;
  bool sawLocation_ = false;
  // The response's status line without its CR LF ("HTTP/1.1 404 Not Found").
  std::string statusLine_;
  // Why the download failed, once something has said; libcurl's error text otherwise.
  std::string reason_;
  char curlError_[CURL_ERROR_SIZE] = {};
  std::FILE* file_ = nullptr;
  // A second descriptor of the partial file this download created, kept until the file is
  // placed or removed: the name is checked against it before either, so that a file put in
  // its place is neither. -1 when there is none.
  int created_ = -1;
  std::int64_t received_ = 0;
  std::int64_t prefix_ = 0;               // the tag written in front of the body (WriteTagInFront)
  std::optional<std::string> tagNote_{};  // why the job's tags were not written (WriteTags)
  std::int64_t total_ = -1;               // -1 when the length is unknown
  std::int64_t totalKb_ = 0;              // 0 when the length is unknown or under one kilobyte
  std::chrono::steady_clock::time_point lastBytesReport_{};
  bool bytesReported_ = false;  // the body began, so the failure's last count is told too
  // The first answer's ETag (or Last-Modified), which a range request names in If-Range; the
  // answer being read's own ones, and its Content-Range.
  std::string validator_;
  std::string etag_;
  std::string lastModified_;
  std::string contentRange_;
  // While asking for the rest: where it begins. -1 for a request of the whole file.
  std::int64_t resumeFrom_ = -1;
  bool resumed_ = false;  // the body being read is a 206 of this download's range
  // The next try asks for the whole file again: an answer to the last range request was of
  // another file, another range or another length. restartNow_: and it goes at once, without
  // a wait or a try of its own, as nothing broke on the network.
  bool askForAll_ = false;
  bool restartNow_ = false;
  // The partial file is the job's kept file, and no body has been taken into it yet.
  bool adopted_ = false;
  bool opened_ = false;  // PostTransferStatus(kTransferOpened) has been posted
  std::string rangeHeader_;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> ifRange_{nullptr,
                                                                       &curl_slist_free_all};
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
             curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError_),
             // A proxy tunnel's answer is not the server's: only the server's headers come here.
             curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
             curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Download::OnHeader),
             curl_easy_setopt(curl, CURLOPT_HEADERDATA, static_cast<void*>(this)),
             curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Download::OnBody),
             curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(this)),
         });
}

// Runs the transfer to its end, looking at the stop flag at least every kStopCheckMs while it
// waits on the network; true when it ended without an error.
bool Download::Perform(CURL* curl) {
  MultiHandle multi(curl_multi_init(), &curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return false;
  int active = 1;
  while (active > 0 && state_ != State::Stopped) {
    if (curl_multi_perform(multi.get(), &active) != CURLM_OK) break;
    if (StopAsked()) state_ = State::Stopped;
    if (active > 0 && state_ != State::Stopped &&
        curl_multi_poll(multi.get(), nullptr, 0, kStopCheckMs, nullptr) != CURLM_OK) {
      break;
    }
  }
  bool ended = false;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE) {
      result_ = message->data.result;
      ended = result_ == CURLE_OK;
    }
  }
  curl_multi_remove_handle(multi.get(), curl);
  return ended && active == 0;
}

void Download::Run() {
  // Refused before anything is asked or touched; see SystemPath.
  if (!IsSystemPath(job_.destinationPath)) {
    job_.notify->PostTransferReason(job_.transferId, "the file name holds a NUL byte");
    job_.notify->PostTransferStatus(job_.transferId, kTransferFailed);
    return;
  }
  // Taken over first: from here on any failure removes it, as a failed download's own file.
  TakeOverKeptFile();
  EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
  curl_ = curl.get();
  bool performed = curl && Configure(curl.get()) && (!adopted_ || AskForTheRest(curl.get())) &&
                   Transfer(curl.get());
  if (curl) performed = PerformRetries(curl.get(), performed);
  if (state_ == State::Stopped) {
    Abandon();
    return;
  }
  // Only a whole final 200 is the song (or the 206 that completes it); the status is asked again of
  // the transfer as a whole, whatever the header blocks said.
  long status = 0;
  if (curl) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  const bool whole = status == kSongStatus || (status == kRangeStatus && resumed_);
  const bool complete = performed && state_ == State::Receiving && whole && Complete();
  if (state_ == State::Stopped) {
    Abandon();
    return;
  }
  if (!complete) {
    const std::optional<KeptPartialFile> kept = KeepForRetry();
    if (bytesReported_) ReportBytes(true);
    // The partial file goes (or passes to whoever keeps it) first, so that whoever sees the
    // failure finds it gone (or already theirs).
    if (kept) {
      HandOver(*kept);
    } else {
      Abandon();
    }
    if (!curl) Fail("no memory for the transfer");
    if (performed && !whole) Fail(HttpStatusText(status, statusLine_));
    ReportFailure(result_);
  }
}

void Download::Fail(std::string reason) {
  if (reason_.empty()) reason_ = std::move(reason);
}

void Download::FailWithErrno(const char* what) {
  Fail(std::string(what) + ": " + std::generic_category().message(errno));
}

std::string Download::FailureReason(CURLcode result) const {
  if (!reason_.empty()) return reason_;
  if (curlError_[0] != '\0') return curlError_;
  if (result != CURLE_OK) return curl_easy_strerror(result);
  return "the download did not complete";
}

void Download::ReportFailure(CURLcode result) {
  job_.notify->PostTransferReason(job_.transferId, FailureReason(result));
  job_.notify->PostTransferStatus(job_.transferId, kTransferFailed);
}

bool Download::PerformRetries(CURL* curl, bool performed) {
  for (int tryIndex = 0; !performed && MayResume();) {
    if (restartNow_) {
      restartNow_ = false;
    } else {
      if (tryIndex == kResumeTries) break;
      if (!WaitBeforeTry(ResumeDelay(tryIndex++))) {
        state_ = State::Stopped;
        return false;
      }
    }
    performed = AskForTheRest(curl) && Transfer(curl);
  }
  return performed;
}

bool Download::Transfer(CURL* curl) {
  return Perform(curl) && BodyHasItsLength();
}

// libcurl ended the transfer without an error, but a body of another length than its answer
// declared (a 206 that ends short of its Content-Range or runs past it, or no Content-Length
// at all) is not the file: it is judged as a body cut by the network would be. The rest is
// asked for when it ended short; the whole file again when it ran past the end, as the
// bytes past it are no part of the file.
bool Download::BodyHasItsLength() {
  if (state_ != State::Receiving || total_ < 0) return true;
  const std::int64_t arrived = received_ + static_cast<std::int64_t>(chunkFill_);
  if (arrived == total_) return true;
  std::snprintf(curlError_, sizeof curlError_, "the body ended after %lld of %lld bytes",
                static_cast<long long>(arrived), static_cast<long long>(total_));
  result_ = CURLE_PARTIAL_FILE;
  if (arrived > total_) askForAll_ = true;
  return false;
}

// Only a network failure after this download's own partial file began, with nothing else
// gone wrong (a write, the file, an HTTP status): those end the download as before.
bool Download::MayResume() const {
  if (state_ == State::Stopped || file_ == nullptr || created_ < 0 || !reason_.empty())
    return false;
  return askForAll_ || IsNetworkFailure(result_);
}

bool Download::WaitBeforeTry(std::chrono::seconds delay) const {
  job_.notify->PostTransferWaiting(job_.transferId, delay);
  job_.notify->PostTransferReason(job_.transferId, "retrying in " + std::to_string(delay.count()) +
                                                       " s: " + FailureReason(result_));
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
    if (StopAsked()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
  }
  return !StopAsked();
}

// The file then holds exactly the bytes received, so the rest begins there. Without a validator the
// server cannot say whether the file is still the same one, so it is asked for whole.
bool Download::AskForTheRest(CURL* curl) {
  // The bytes of a chunk not yet whole arrived all the same: they are kept and counted.
  if (chunkFill_ > 0 && !ProcessChunk(chunk_, chunkFill_)) return false;
  chunkFill_ = 0;
  if (std::fflush(file_) != 0) {
    FailWithErrno("Failed writing body");
    return false;
  }
  curlError_[0] = '\0';
  result_ = CURLE_OK;
  state_ = State::Waiting;
  resumed_ = false;
  const bool ranged = !validator_.empty() && !askForAll_ && received_ > 0;
  askForAll_ = false;
  resumeFrom_ = ranged ? received_ : 0;
  rangeHeader_ = std::to_string(received_) + "-";
  ifRange_.reset(ranged ? curl_slist_append(nullptr, ("If-Range: " + validator_).c_str())
                        : nullptr);
  if (ranged && !ifRange_) return false;
  return AllOptionsTook({
      curl_easy_setopt(curl, CURLOPT_RANGE, ranged ? rangeHeader_.c_str() : nullptr),
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, ifRange_.get()),
  });
}

bool Download::OpenResumedBody(long status) {
  if (status == kRangeStatus && resumeFrom_ > 0 && IsTheRestAskedFor()) {
    resumed_ = true;
    adopted_ = false;
    state_ = State::Receiving;
    TakeRangeTotal();
    job_.notify->PostTransferReason(job_.transferId, "");
    // A kept file's body goes on: the window learns it began, and how much is there.
    if (ReportOpened()) ReportBytes(true);
    return true;
  }
  if (status == kRangeStatus) {
    // Another range, or the range of another file: nothing of it is taken, and the file is
    // asked for whole; at once after a request for the rest, with the next try otherwise.
    askForAll_ = true;
    restartNow_ = resumeFrom_ > 0;
    return false;
  }
  if (status != kSongStatus) {
    Fail(HttpStatusText(status, statusLine_));
    return false;
  }
  return StartFileAgain();
}

// The range asked for, of the file whose validator If-Range named.
bool Download::IsTheRestAskedFor() const {
  return RangeAnswers(contentRange_, resumeFrom_, total_) &&
         SameValidator(validator_, etag_, lastModified_);
}

// A first answer without a length leaves the total unknown; the 206 names it, so that the body
// is known whole only at that length.
void Download::TakeRangeTotal() {
  if (total_ >= 0) return;
  total_ = RangeCompleteLength(contentRange_);
  totalKb_ = total_ > 0 ? total_ >> 10 : 0;
}

// A 200 to a range request (the file changed, or the server ignores ranges), or to a request
// of the whole file: the body starts again at byte 0 in the same partial file.
bool Download::StartFileAgain() {
  if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), 0) != 0 ||
      std::fseek(file_, 0, SEEK_SET) != 0) {
    FailWithErrno("Failed writing body");
    return false;
  }
  received_ = 0;
  prefix_ = 0;
  lastPercent_ = -1;
  validator_ = StrongValidator(etag_, lastModified_);
  StartReceiving();
  if (!job_.tags) ReportWriting();
  job_.notify->PostTransferReason(job_.transferId, "");
  ReportBytes(true);
  return true;
}

// With tags to write, the record waits for the body's first bytes (Write), which decide
// whether a tag goes in front of it: a record must never give a wrong prefix, or a start
// after a crash would ask for the wrong range.
void Download::ReportWriting() {
  struct stat info {};
  if (validator_.empty() || created_ < 0 || ::fstat(created_, &info) != 0) return;
  KeptPartialFile writing = KeptFileRecord(partPath_, info, validator_, total_);
  writing.prefix = prefix_;
  job_.notify->PostTransferWriting(job_.transferId, writing);
}

void Download::StartReceiving() {
  curl_off_t length = -1;
  curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  total_ = length >= 0 ? static_cast<std::int64_t>(length) : -1;
  totalKb_ = length > 0 ? static_cast<std::int64_t>(length) >> 10 : 0;
  state_ = State::Receiving;
}

// A response's header block has ended: an interim answer waits for the next; a redirect
// that libcurl may follow waits for the answer at its Location, its body swallowed (one it
// does not follow ends the transfer on a status that is not 200); a final answer is judged.
void Download::EndHeaderBlock() {
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  if (status / 100 == 1) return;
  if (status / 100 == 3 && sawLocation_) {
    state_ = State::Following;
    return;
  }
  if (!OpenBody()) state_ = State::Failed;
}

// The final answer's headers are in. Anything but a 200 fails the download before anything
// is reported or written, and so does a destination the user may not write; otherwise the
// window learns that the body begins, and the partial file is created.
bool Download::OpenBody() {
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  if (adopted_ && status == kSongStatus) DropTakenOverFile();
  if (resumeFrom_ >= 0 || created_ >= 0) return OpenResumedBody(status);
  if (status != kSongStatus) {
    Fail(HttpStatusText(status, statusLine_));
    return false;
  }
  if (!MayReplace(job_.destinationPath)) {
    FailWithErrno("the file cannot be replaced");
    return false;
  }
  if (!MakeFolders(job_.destinationPath, job_.foldersUnder)) {
    FailWithErrno("the folder cannot be made");
    return false;
  }
  ReportOpened();
  const int fd = CreatePartialFile(job_.destinationPath, partPath_);
  if (fd < 0) {
    if (errno == EEXIST) {
      Fail("every name for the partial file is taken");
    } else {
      FailWithErrno("the partial file cannot be created");
    }
    return false;
  }
  created_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  file_ = created_ >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file_ == nullptr) {
    // Nothing was written: the file this download created goes again.
    if (created_ >= 0 && NamesFile(partPath_, created_)) RemoveName(partPath_);
    ::close(fd);
    if (created_ >= 0) ::close(created_);
    created_ = -1;
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferBytes);
  validator_ = StrongValidator(etag_, lastModified_);
  StartReceiving();
  if (!job_.tags) ReportWriting();
  ReportBytes(true);
  return true;
}

bool Download::Write(const char* data, std::size_t size) {
  if (received_ == 0 && prefix_ == 0 && job_.tags) {
    if (!WriteTagInFront(data, size)) return false;
    ReportWriting();
  }
  // Only this thread uses the file, so stdio's per-call lock is left out.
  if (fwrite_unlocked(data, 1, size, file_) == size) return true;
  FailWithErrno("Failed writing body");
  state_ = State::Failed;
  return false;
}

// As an MP3's body begins, its tag goes in front of it (Mp3TagInFrontOf): written now, it
// costs the song no move when the file is complete. The body's counts leave it out.
bool Download::WriteTagInFront(const char* data, std::size_t size) {
  const std::string tag = Mp3TagInFrontOf(std::string_view(data, size), *job_.tags);
  if (tag.empty()) return true;
  if (fwrite_unlocked(tag.data(), 1, tag.size(), file_) != tag.size()) {
    FailWithErrno("Failed writing body");
    state_ = State::Failed;
    return false;
  }
  prefix_ = static_cast<std::int64_t>(tag.size());
  return true;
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
    job_.notify->PostTransferProgress(job_.transferId, percent);
  }
  return true;
}

void Download::ReportBytes(bool always) {
  const auto now = std::chrono::steady_clock::now();
  if (!always && now - lastBytesReport_ < kBytesReportInterval) return;
  lastBytesReport_ = now;
  bytesReported_ = true;
  job_.notify->PostTransferBytes(job_.transferId, {received_, total_});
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
  // Once per piece libcurl hands over, not per chunk: the clock is asked rarely.
  ReportBytes(false);
  return true;
}

// The whole body has arrived: the last chunk, then the file takes the destination's place
// (checked, then tagged), then 100 if the sizes gave none.
bool Download::Complete() {
  if (chunkFill_ > 0 && !ProcessChunk(chunk_, chunkFill_)) return false;
  chunkFill_ = 0;
  if (!PlaceFile()) {
    // A stop during the checks is a stop: nothing more is reported.
    state_ = StopAsked() ? State::Stopped : State::Failed;
    Fail("the finished file could not take the destination's place");
    return false;
  }
  if (lastPercent_ != kDonePercent)
    job_.notify->PostTransferProgress(job_.transferId, kDonePercent);
  ReportBytes(true);
  if (tagNote_) job_.notify->PostTransferReason(job_.transferId, *tagNote_);
  job_.notify->PostTransferDone(job_.transferId);
  return true;
}

// The file is closed, and its last write checked, before it takes the destination's place;
// then it must be what a download promises (PassesChecks), judged on the bytes as they
// arrived (and the tag written in front of them), so no tag makes a refused file pass and the
// declared digest is of the server's bytes; then the job's tags go in (WriteTags). The
// destination may have become read-only meanwhile, and the partial file's name may name
// another file by now: either leaves everything as it is.
bool Download::PlaceFile() {
  if (!CloseFile() || !PassesChecks()) return false;
  WriteTags();
  const bool placed = MayReplace(job_.destinationPath) && NamesFile(partPath_, created_) &&
                      RenameName(partPath_, job_.destinationPath);
  if (!placed) return false;
  ::close(created_);
  created_ = -1;
  return true;
}

// Fills the complete file's empty tags when the job has some; why they could not be written
// becomes the download's note (tagNote_), never its failure. TagLib opens the file by its
// name, which PlaceFile checks still names this download's file before the rename.
void Download::WriteTags() {
  if (job_.tags && NamesFile(partPath_, created_)) tagNote_ = WriteFileTags(partPath_, *job_.tags);
}

// Read through the descriptor kept of the file this download wrote, whatever its name names.
bool Download::PassesChecks() {
  std::string refusal = FinishedFileRefusal(created_, static_cast<std::uint64_t>(prefix_),
                                            job_.declared, [this] { return StopAsked(); });
  if (refusal.empty()) return true;
  Fail(std::move(refusal));
  return false;
}

// True when the data reached the file system (or no file was open).
bool Download::CloseFile() {
  if (file_ == nullptr) return true;
  const bool closed = std::fclose(file_) == 0;
  if (!closed) FailWithErrno("Failed writing body");
  file_ = nullptr;
  return closed;
}

// Only a network failure leaves a file worth going on from; one whose answer named no
// validator would be asked for whole all the same, and so would one whose last answer ran
// past the file's end.
std::optional<KeptPartialFile> Download::KeepForRetry() {
  if (!MayResume() || validator_.empty() || askForAll_) return std::nullopt;
  if (chunkFill_ > 0 && !ProcessChunk(chunk_, chunkFill_)) return std::nullopt;
  chunkFill_ = 0;
  struct stat info {};
  if (received_ <= 0 || !CloseFile() || ::fstat(created_, &info) != 0 ||
      !NamesFile(partPath_, created_) || StopAsked()) {
    return std::nullopt;
  }
  KeptPartialFile kept = KeptFileRecord(partPath_, info, validator_, total_);
  kept.prefix = prefix_;
  return kept;
}

// Once reported, the file is the receiver's: this download no longer removes it.
void Download::HandOver(const KeptPartialFile& kept) {
  job_.notify->PostTransferKept(job_.transferId, kept);
  ::close(created_);
  created_ = -1;
}

void Download::TakeOverKeptFile() {
  if (!job_.kept) return;
  const int fd = OpenKeptPartialFile(*job_.kept, received_);
  if (fd < 0) return;  // not the file kept: it stays, and the download starts anew
  partPath_ = job_.kept->path;
  prefix_ = job_.kept->prefix;
  received_ -= prefix_;
  // A file shorter than its tag (a crash cut the tag's write) has no body to go on from.
  if (received_ >= 0 && UseTakenOverFile(fd)) return;
  if (received_ < 0) ::close(fd);
  prefix_ = 0;
  received_ = 0;
  // It is this download's file all the same: it goes, as a failed download's own does.
  RemoveKeptPartialFile(*job_.kept);
}

// The file is written from its end on, and checked by its own descriptor as a created one.
bool Download::UseTakenOverFile(int fd) {
  created_ = ::lseek(fd, 0, SEEK_END) >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  file_ = created_ >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file_ == nullptr) {
    ::close(fd);
    if (created_ >= 0) ::close(created_);
    created_ = -1;
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferBytes);
  total_ = job_.kept->total;
  totalKb_ = total_ > 0 ? total_ >> 10 : 0;
  validator_ = job_.kept->validator;
  adopted_ = true;
  return true;
}

void Download::DropTakenOverFile() {
  Abandon();
  adopted_ = false;
  resumeFrom_ = -1;
  received_ = 0;
  prefix_ = 0;
  total_ = -1;
  totalKb_ = 0;
  lastPercent_ = -1;
}

bool Download::ReportOpened() {
  if (opened_) return false;
  opened_ = true;
  job_.notify->PostTransferStatus(job_.transferId, kTransferOpened);
  return true;
}

// A failed or stopped download removes only the file it created, and only while its name
// still names that file.
void Download::Abandon() {
  if (created_ >= 0) {
    if (NamesFile(partPath_, created_)) RemoveName(partPath_);
    ::close(created_);
    created_ = -1;
  }
  CloseFile();
}

std::size_t Download::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& download = *static_cast<Download*>(self);
  const std::size_t total = size * count;
  const std::string_view line(data, total);
  if (download.state_ == State::Receiving) return total;  // trailers of a chunked body
  if (StartsWithNoCase(line, "http/")) {
    download.state_ = State::Waiting;
    download.sawLocation_ = false;
    download.statusLine_.assign(line.substr(0, line.find_first_of("\r\n")));
    download.etag_.clear();
    download.lastModified_.clear();
    download.contentRange_.clear();
  }
  if (std::string value = HeaderValue(line, "etag"); !value.empty()) download.etag_ = value;
  if (std::string value = HeaderValue(line, "last-modified"); !value.empty())
    download.lastModified_ = value;
  if (std::string value = HeaderValue(line, "content-range"); !value.empty())
    download.contentRange_ = value;
  if (StartsWithNoCase(line, "location:")) download.sawLocation_ = true;
  if (download.state_ != State::Waiting || (line != "\r\n" && line != "\n")) return total;
  try {
    download.EndHeaderBlock();
  } catch (...) {
    download.state_ = State::Failed;
  }
  return download.state_ == State::Failed ? 0 : total;
}

std::size_t Download::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& download = *static_cast<Download*>(self);
  const std::size_t total = size * count;
  // A redirect's own page is never the song.
  if (download.state_ == State::Following) return total;
  // No body is taken before a 200's header block has ended.
  if (download.state_ != State::Receiving) return 0;
  try {
    return download.TakeBytes(data, total) ? total : 0;
  } catch (...) {
    download.state_ = State::Failed;
    return 0;
  }
}

}  // namespace

std::string PartialFilePath(const std::string& destinationPath, int attempt) {
  if (attempt > 0) return destinationPath + "." + std::to_string(attempt) + ".part";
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

bool WaitForWorkersToEnd(const std::vector<std::shared_ptr<const TransferControl>>& controls,
                         std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  const auto running = [&controls] {
    for (const auto& control : controls) {
      if (control && control->running.load() > 0) return true;
    }
    return false;
  };
  while (running()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kWaitStepMs);
  }
  return true;
}

bool StartDownloadWorker(TransferJob job) {
  // The thread keeps its own reference so the count outlives the job it moves away.
  std::shared_ptr<TransferControl> control = job.control;
  if (control) ++control->running;
  auto notify = job.notify;
  const int id = job.transferId;
  // Nobody goes on from a kept file whose worker never ran: it goes with the job.
  const std::optional<KeptPartialFile> kept = job.kept;
  try {
    std::thread([job = std::move(job), control]() mutable {
      DownloadWorker(std::move(job));
      if (control) --control->running;
    }).detach();
    return true;
  } catch (const std::system_error&) {
    if (control) --control->running;
    if (kept) RemoveKeptPartialFile(*kept);
    notify->PostTransferReason(id, "no thread could be started for the download");
    notify->PostTransferStatus(id, kTransferFailed);
    return false;
  }
}

}  // namespace velmora
