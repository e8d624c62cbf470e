// The download worker against the catalogue server (as the proxy of every request) and, for
// answers it cannot give, an in-test loopback server.
#include "downloads/DownloadWorker.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CatalogueRoutes.h"
#include "CatalogueServer.h"
#include "EnginePages.h"
#include "Mp3Stream.h"
#include "RecordingNotify.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"
#include "support/Mp3Frames.h"
#include "support/PermissionBits.h"
#include "support/RawResponseServer.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

using catalogue::BodyLength;
using catalogue::ServerOptions;
using Reports = std::vector<Report>;

std::string SizedUrl(std::uint64_t bytes) {
  return "http://" + std::string(catalogue::kFileHost) + catalogue::SizedFilePath(bytes);
}

// The catalogue's stream of that many bytes, as a complete download must hold it.
std::string StreamBytes(std::uint64_t bytes) {
  std::string stream;
  while (stream.size() < bytes) stream += catalogue::Mp3BytesAt(stream.size(), bytes);
  return stream;
}

void UseProxy(const std::string& url) {
  for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  setenv("http_proxy", url.c_str(), 1);
}

bool IsProgress(const Report& report) {
  return report.kind == Report::Progress;
}

class DownloadWorkerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(WaitForWorkersToEnd({control}, std::chrono::seconds(60)));
  }

  // The control record every job of the test shares, as a transfers window's workers do.
  std::shared_ptr<TransferControl> control = std::make_shared<TransferControl>();

  void StartCatalogue(ServerOptions options = {}) {
    catalogue_ = std::make_unique<catalogue::CatalogueServer>(std::move(options));
    std::string error;
    ASSERT_TRUE(catalogue_->Start(error)) << error;
    UseProxy("http://127.0.0.1:" + std::to_string(catalogue_->Port()));
  }

  // Runs a worker on this thread to its end and returns what it reported.
  Reports Download(const std::string& url, const std::string& destination,
                   std::shared_ptr<RecordingNotify> notify = nullptr) {
    if (!notify) notify = std::make_shared<RecordingNotify>();
    DownloadWorker({7, notify, url, destination, control});
    EXPECT_TRUE(notify->IdsMatched());
    return notify->Reports();
  }

  // The destination holds what the user had before; the download must leave it alone.
  std::string ExistingDestination() {
    const std::string path = dir.File("kept.mp3");
    WriteFile(path, "the user's own file");
    return path;
  }

  // The names in the test's directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // No partial file of any name is left in the test's directory.
  void ExpectNoPartialFile() {
    for (const std::string& name : Names()) EXPECT_FALSE(name.ends_with(".part")) << name;
  }

  void ExpectUnchanged(const std::string& path) {
    EXPECT_EQ(ReadFile(path), "the user's own file");
    ExpectNoPartialFile();
  }

  void ExpectNothingAt(const std::string& path) {
    EXPECT_FALSE(FileExists(path));
    ExpectNoPartialFile();
  }

  TempDir dir;
  std::unique_ptr<catalogue::CatalogueServer> catalogue_;
};

TEST_F(DownloadWorkerTest, KilobyteBodyReadAsTwoChunksPostsZeroThenHundredThenDone) {
  StartCatalogue();
  const std::string path = dir.File("song.mp3");
  EXPECT_EQ(Download(SizedUrl(1024), path),
            (Reports{StatusReport(0), ProgressReport(0), ProgressReport(100), DoneReport()}));
  EXPECT_TRUE(ReadFile(path) == StreamBytes(1024));
  ExpectNoPartialFile();
}

// A NUL ends a name for the system: "victim\0 tail" would open, replace or remove the user's
// "victim". Such a destination is refused before anything is asked or touched.
TEST_F(DownloadWorkerTest, ADestinationHoldingANulIsRefusedAndTouchesNothing) {
  StartCatalogue();
  WriteFile(dir.File("victim"), "the user's own file");
  WriteFile(dir.File("album"), "the user's own file");
  for (const std::string& name : {std::string("victim\0 tail", 12), std::string("album\0.mp3", 10),
                                  std::string("album\0", 6)}) {
    for (bool stopped : {false, true}) {
      SCOPED_TRACE(name + (stopped ? ", stopped" : ""));
      control->stop = false;
      auto notify = std::make_shared<RecordingNotify>();
      // A stop at the first report abandons the download, removing its partial file.
      if (stopped) notify->onReport = [control = control](const Report&) { control->stop = true; };
      EXPECT_EQ(Download(SizedUrl(4096), dir.path() + "/" + name, notify),
                Reports{StatusReport(1)});
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"album", "victim"}));
  ExpectUnchanged(dir.File("victim"));
  ExpectUnchanged(dir.File("album"));
}

// Whatever stands at NAME.part (a file left over by a killed run, a user's file, a planted
// link) is not this download's: it is neither written, nor emptied, nor renamed, nor removed,
// whether the download succeeds or fails. The download uses the next free name.
TEST_F(DownloadWorkerTest, AFileOrLinkInThePartialFilesPlaceIsNeverWrittenThroughOrRemoved) {
  const std::string path = dir.File("song.mp3");
  const std::string planted = PartialFilePath(path, 0);
  const std::string target = dir.File("target.txt");
  for (bool link : {false, true}) {
    for (bool cut : {false, true}) {
      SCOPED_TRACE(std::string(link ? "a link" : "a file") + (cut ? ", cut download" : ""));
      std::filesystem::remove(path);
      std::filesystem::remove(planted);
      WriteFile(target, "the user's own file");
      if (link) {
        ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
      } else {
        WriteFile(planted, "the user's own file");
      }
      ServerOptions options;
      if (cut) options.cutAfterBytes = 300'000;
      StartCatalogue(options);
      const Reports reports = Download(SizedUrl(cut ? 1'000'000 : 4096), path);
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(reports.back(), cut ? StatusReport(1) : DoneReport());
      EXPECT_EQ(FileExists(path), !cut);
      if (!cut) {
        EXPECT_TRUE(ReadFile(path) == StreamBytes(4096));
      }
      struct stat info {};
      ASSERT_EQ(lstat(planted.c_str(), &info), 0);
      EXPECT_EQ(S_ISLNK(info.st_mode), link);
      EXPECT_EQ(ReadFile(planted), "the user's own file");
      EXPECT_EQ(ReadFile(target), "the user's own file");
      EXPECT_FALSE(FileExists(PartialFilePath(path, 1))) << "the download's own is gone";
    }
  }
}

TEST_F(DownloadWorkerTest, EveryPartialNameTakenIsAFailureThatTouchesNothing) {
  StartCatalogue();
  const std::string kept = ExistingDestination();
  for (int attempt = 0; attempt < kPartialFileNames; ++attempt) {
    WriteFile(PartialFilePath(kept, attempt), "taken");
  }
  EXPECT_EQ(Download(SizedUrl(4096), kept), (Reports{StatusReport(0), StatusReport(1)}));
  EXPECT_EQ(ReadFile(kept), "the user's own file");
  EXPECT_EQ(Names().size(), static_cast<std::size_t>(kPartialFileNames) + 1);
  for (int attempt = 0; attempt < kPartialFileNames; ++attempt) {
    EXPECT_EQ(ReadFile(PartialFilePath(kept, attempt)), "taken");
  }
}

// Someone puts another file in the partial file's place while the body arrives: that file is
// not renamed over the destination when the body is complete, nor removed on a stop.
TEST_F(DownloadWorkerTest, APartialFileSwappedMidDownloadIsNeitherPlacedNorRemoved) {
  StartCatalogue();
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "completed");
    control->stop = false;
    const std::string kept = ExistingDestination();
    const std::string partial = PartialFilePath(kept, 0);
    auto notify = std::make_shared<RecordingNotify>();
    notify->onReport = [&, control = control](const Report& report) {
      if (report != ProgressReport(10)) return;
      std::filesystem::rename(partial, dir.File("moved away"));
      WriteFile(partial, "planted");
      if (stop) control->stop = true;
    };
    const Reports reports = Download(SizedUrl(1'000'000), kept, notify);
    EXPECT_EQ(reports.back(), stop ? ProgressReport(10) : StatusReport(1));
    EXPECT_EQ(ReadFile(kept), "the user's own file");
    EXPECT_EQ(ReadFile(partial), "planted");
    std::filesystem::remove(partial);
    std::filesystem::remove(dir.File("moved away"));
  }
}

// Renaming over a file needs only the folder's permission; the file's own is asked as a write
// would ask it, before the partial file is made and again before it takes the file's place.
// A file without its owner's write bit is read-only for every user: the download runs as the
// process runs (root, whom the system would let write it, too) and with the bits binding.
TEST_F(DownloadWorkerTest, AReadOnlyDestinationIsAnErrorAndStaysAsItWasForEveryUser) {
  StartCatalogue();
  const std::string kept = ExistingDestination();
  for (const bool bitsBind : {false, true}) {
    SCOPED_TRACE(bitsBind ? "permission bits bind" : "as the process runs");
    std::optional<PermissionBitsApply> bits;
    if (bitsBind && !bits.emplace().Active()) continue;
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    EXPECT_EQ(Download(SizedUrl(4096), kept), Reports{StatusReport(1)});
    ExpectUnchanged(kept);

    ASSERT_EQ(chmod(kept.c_str(), 0644), 0);
    auto notify = std::make_shared<RecordingNotify>();
    notify->onReport = [&](const Report& report) {
      if (report == ProgressReport(50)) chmod(kept.c_str(), 0444);
    };
    EXPECT_EQ(Download(SizedUrl(1'000'000), kept, notify).back(), StatusReport(1));
    ExpectUnchanged(kept);
    struct stat info {};
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    ASSERT_EQ(chmod(kept.c_str(), 0644), 0);
  }
}

// One answer for the first request, another at the Location it may give.
std::string RawAnswer(const std::string& status, const std::string& headers,
                      const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

constexpr char kToMissing[] = "Location: http://files.example/missing\r\n";
constexpr char kToSong[] = "Location: http://files.example/song\r\n";
// What a server answers with the song: MP3 bytes, which say which answer they are.
const std::string kNewSong = Mp3Then("the new song");

// Only a complete 200 is the song. Every other final answer (empty ones, status pages,
// partial content to a request for the whole file, a redirect's target that is missing, a
// header block cut short) fails without a file; a followed redirect's own body is never
// saved. The requests column records which redirects libcurl follows.
TEST_F(DownloadWorkerTest, OnlyAFinal200IsSavedAndEveryOtherAnswerLeavesTheFileAlone) {
  const struct {
    const char* what;
    std::string answer;
    bool saved;
    std::size_t requests;
  } cases[] = {
      {"200", RawAnswer("200 OK", "", kNewSong), true, 1},
      {"204", "HTTP/1.1 204 No Content\r\n\r\n", false, 1},
      {"206", RawAnswer("206 Partial Content", "Content-Range: bytes 0-3/10\r\n", "the "), false,
       1},
      {"300", RawAnswer("300 Multiple Choices", kToMissing, "choices page"), false, 2},
      {"300 to the song", RawAnswer("300 Multiple Choices", kToSong, "choices page"), true, 2},
      {"301", RawAnswer("301 Moved Permanently", kToMissing, "moved page"), false, 2},
      {"302", RawAnswer("302 Found", kToMissing, "found page"), false, 2},
      {"302 without Location", RawAnswer("302 Found", "", "found page"), false, 1},
      {"303", RawAnswer("303 See Other", kToMissing, "see other page"), false, 2},
      {"303 without Location", RawAnswer("303 See Other", "", "see other page"), false, 1},
      {"304", "HTTP/1.1 304 Not Modified\r\n\r\n", false, 1},
      // libcurl follows a Location on every 3xx, even on 304.
      {"304 with Location", std::string("HTTP/1.1 304 Not Modified\r\n") + kToMissing + "\r\n",
       false, 2},
      {"305", RawAnswer("305 Use Proxy", kToMissing, "use proxy page"), false, 2},
      {"306", RawAnswer("306 Switch Proxy", kToMissing, "switch page"), false, 2},
      {"307", RawAnswer("307 Temporary Redirect", kToMissing, "temporary page"), false, 2},
      {"308", RawAnswer("308 Permanent Redirect", kToMissing, "permanent page"), false, 2},
      {"399", RawAnswer("399 Odd", "", "odd page"), false, 1},
      {"399 with Location", RawAnswer("399 Odd", kToMissing, "odd page"), false, 2},
      {"404", RawAnswer("404 Not Found", "", "not found page"), false, 1},
      {"headers cut", "HTTP/1.1 200 OK\r\nContent-Le", false, 1},
      {"headers unended", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n", false, 1},
      {"status line cut", "HTTP/1.1 20", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawResponseServer server([&c](const std::string& head) {
      if (head.find("files.example/missing") != std::string::npos) {
        return RawAnswer("404 Not Found", "", "the missing page");
      }
      if (head.find("files.example/song") != std::string::npos) {
        return RawAnswer("200 OK", "", kNewSong);
      }
      return c.answer;
    });
    UseProxy(server.Url());
    const std::string kept = ExistingDestination();
    const Reports reports = Download("http://files.example/first", kept);
    if (c.saved) {
      EXPECT_EQ(reports, (Reports{StatusReport(0), ProgressReport(100), DoneReport()}));
      EXPECT_EQ(ReadFile(kept), kNewSong);
      ExpectNoPartialFile();
    } else {
      EXPECT_EQ(reports, Reports{StatusReport(1)});
      ExpectUnchanged(kept);
    }
    EXPECT_EQ(server.Requests().size(), c.requests);
  }
}

TEST_F(DownloadWorkerTest, LargeBodyPostsAStrictlyRisingSeriesEndingInHundred) {
  StartCatalogue();
  const std::string path = dir.File("long.mp3");
  const std::uint64_t size = 5'000'003;
  const Reports reports = Download(SizedUrl(size), path);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), StatusReport(0));
  EXPECT_EQ(reports.back(), DoneReport());
  const Reports progress(reports.begin() + 1, reports.end() - 1);
  ASSERT_TRUE(std::all_of(progress.begin(), progress.end(), IsProgress));
  EXPECT_LE(progress.size(), 101u);
  EXPECT_EQ(progress.front().value, 0);
  EXPECT_EQ(progress.back().value, 100);
  for (std::size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GT(progress[i].value, progress[i - 1].value) << "at " << i;
  }
  EXPECT_TRUE(ReadFile(path) == StreamBytes(size));
}

// The byte counts begin at 0 with the declared total, rise, and end at the file's size; they
// are sampled, so a long body gives a few of them per second it takes, not one per chunk.
TEST_F(DownloadWorkerTest, ByteCountsRiseToTheFileSizeAndAreSampled) {
  StartCatalogue();
  const std::uint64_t size = 200'000'000;
  auto notify = std::make_shared<RecordingNotify>();
  const auto started = std::chrono::steady_clock::now();
  Download(SizedUrl(size), dir.File("long.mp3"), notify);
  const auto took = std::chrono::steady_clock::now() - started;
  const std::vector<TransferBytes> bytes = notify->Bytes();
  const auto total = static_cast<std::int64_t>(size);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.front(), (TransferBytes{0, total}));
  EXPECT_EQ(bytes.back(), (TransferBytes{total, total}));
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    EXPECT_GE(bytes[i].received, bytes[i - 1].received) << "at " << i;
    EXPECT_EQ(bytes[i].total, total);
  }
  // The first and the last count, and at most one per interval between them.
  EXPECT_LE(bytes.size(), 3 + static_cast<std::size_t>(took / kBytesReportInterval));
  EXPECT_TRUE(notify->Reports().back() == DoneReport());
}

TEST_F(DownloadWorkerTest, ByteCountsTellAnUnknownTotalAndWhereACutBodyStopped) {
  ServerOptions chunked;
  chunked.bodyLength = BodyLength::Chunked;
  StartCatalogue(chunked);
  auto unknown = std::make_shared<RecordingNotify>();
  Download(SizedUrl(100'000), dir.File("chunked.mp3"), unknown);
  ASSERT_FALSE(unknown->Bytes().empty());
  EXPECT_EQ(unknown->Bytes().front(), (TransferBytes{0, -1}));
  EXPECT_EQ(unknown->Bytes().back(), (TransferBytes{100'000, -1}));

  ServerOptions cut;
  cut.cutAfterBytes = 300'000;
  StartCatalogue(cut);
  auto failed = std::make_shared<RecordingNotify>();
  Download(SizedUrl(1'000'000), dir.File("cut.mp3"), failed);
  ASSERT_FALSE(failed->Bytes().empty());
  EXPECT_LE(failed->Bytes().back().received, 300'000);
  EXPECT_GT(failed->Bytes().back().received, 0);
  EXPECT_EQ(failed->Bytes().back().total, 1'000'000);

  auto refused = std::make_shared<RecordingNotify>();
  Download("http://unresolvable.invalid/x.mp3", dir.File("none.mp3"), refused);
  EXPECT_TRUE(refused->Bytes().empty()) << "no body, no count";
}

// Each failure says why, once, just before its status: the server's status and phrase, or
// libcurl's reason for a broken transfer. A success or a stop says nothing.
TEST_F(DownloadWorkerTest, AFailureSaysWhyAndASuccessSaysNothing) {
  ServerOptions missing;
  missing.statusRules = {{404, "/sized/"}};
  StartCatalogue(missing);
  auto refused = std::make_shared<RecordingNotify>();
  Download(SizedUrl(5000), dir.File("missing.mp3"), refused);
  EXPECT_EQ(refused->Reasons(), std::vector<std::string>{"HTTP 404 Not Found"});

  ServerOptions cut;
  cut.cutAfterBytes = 300'000;
  StartCatalogue(cut);
  auto broken = std::make_shared<RecordingNotify>();
  Download(SizedUrl(1'000'000), dir.File("cut.mp3"), broken);
  // The tries to go on say why they wait; the last reason is the failure's own.
  ASSERT_FALSE(broken->Reasons().empty());
  const std::string last = broken->Reasons().back();
  EXPECT_NE(last.find("bytes remaining"), std::string::npos) << last;
  EXPECT_FALSE(last.starts_with("retrying")) << last;

  StartCatalogue();
  auto whole = std::make_shared<RecordingNotify>();
  Download(SizedUrl(5000), dir.File("whole.mp3"), whole);
  EXPECT_TRUE(whole->Reasons().empty());
}

// A download's own cancel flag stops it as the window's stop flag would, and it alone.
TEST_F(DownloadWorkerTest, ACancelledDownloadStopsAloneAndDeletesItsPartialFile) {
  StartCatalogue();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto notify = std::make_shared<RecordingNotify>();
  notify->onReport = [cancel](const Report& report) {
    if (report.kind == Report::Progress && report.value == 10) cancel->store(true);
  };
  const std::string path = dir.File("cancelled.mp3");
  DownloadWorker({7, notify, SizedUrl(2'000'000), path, control, cancel});
  ASSERT_FALSE(notify->Reports().empty());
  EXPECT_EQ(notify->Reports().back(), ProgressReport(10)) << "nothing after the cancel";
  EXPECT_TRUE(notify->Reasons().empty());
  ExpectNothingAt(path);
  EXPECT_FALSE(control->stop.load());
  EXPECT_EQ(Download(SizedUrl(4096), dir.File("next.mp3")).back(), DoneReport())
      << "the others go on";
}

// Without a usable total the percentage cannot be worked out while the body arrives; the
// download goes on all the same and shows 100 once complete.
TEST_F(DownloadWorkerTest, ShortAndUndeclaredBodiesCompleteAndShowHundredWhenDone) {
  const struct {
    std::uint64_t bytes;
    BodyLength length;
  } cases[] = {
      {144, BodyLength::Announced}, {145, BodyLength::Announced},   {1023, BodyLength::Announced},
      {100'000, BodyLength::Close}, {100'000, BodyLength::Chunked}, {300, BodyLength::Chunked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, length mode " +
                 std::to_string(static_cast<int>(c.length)));
    ServerOptions options;
    options.bodyLength = c.length;
    StartCatalogue(options);
    const std::string path = dir.File("short.mp3");
    EXPECT_EQ(Download(SizedUrl(c.bytes), path),
              (Reports{StatusReport(0), ProgressReport(100), DoneReport()}));
    EXPECT_TRUE(ReadFile(path) == StreamBytes(c.bytes));
    EXPECT_TRUE(FileExists(path));
  }
}

// The catalogue server names no validator, so a cut body could only be asked for whole
// again: nothing is kept for "Retry".
TEST_F(DownloadWorkerTest, ConnectionCutMidBodyFailsAndLosesNoFile) {
  ServerOptions options;
  options.cutAfterBytes = 300'000;
  StartCatalogue(options);
  const std::string fresh = dir.File("fresh.mp3");
  const std::string kept = ExistingDestination();
  for (const std::string& path : {fresh, kept}) {
    SCOPED_TRACE(path);
    const Reports reports = Download(SizedUrl(1'000'000), path);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), StatusReport(0));
    EXPECT_EQ(reports.back(), StatusReport(1));
    const Reports progress(reports.begin() + 1, reports.end() - 1);
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), IsProgress));
    EXPECT_LT(progress.back().value, 100);
  }
  ExpectNothingAt(fresh);
  ExpectUnchanged(kept);
}

TEST_F(DownloadWorkerTest, ErrorStatusIsAFailureThatLeavesTheDestinationAlone) {
  for (int status : {400, 403, 404, 500, 503}) {
    SCOPED_TRACE(status);
    ServerOptions options;
    options.statusRules = {{status, "/sized/"}};
    StartCatalogue(options);
    const std::string kept = ExistingDestination();
    EXPECT_EQ(Download(SizedUrl(5000), kept), Reports{StatusReport(1)});
    ExpectUnchanged(kept);
    const std::string fresh = dir.File("error-page.mp3");
    EXPECT_EQ(Download(SizedUrl(5000), fresh), Reports{StatusReport(1)});
    ExpectNothingAt(fresh);
  }
}

TEST_F(DownloadWorkerTest, UnresolvableHostPostsFailureAloneAndKeepsTheFileThatStoodThere) {
  StartCatalogue();
  const std::string kept = ExistingDestination();
  // The proxy cannot reach the host either and answers 502.
  EXPECT_EQ(Download("http://no-such-host.invalid/song.mp3", kept), Reports{StatusReport(1)});
  ExpectUnchanged(kept);
  // Without a proxy, name resolution itself fails.
  unsetenv("http_proxy");
  EXPECT_EQ(Download("http://no-such-host.invalid/song.mp3", kept), Reports{StatusReport(1)});
  ExpectUnchanged(kept);
}

TEST_F(DownloadWorkerTest, OnlyWebUrlsAreFetchedEvenThroughARedirect) {
  ServerOptions options;
  options.fileRedirects = {"/sized/"};
  StartCatalogue(options);
  for (const std::string& url : {SizedUrl(5000), std::string("file:///etc/hostname"),
                                 std::string("ftp://127.0.0.1/song.mp3"),
                                 std::string("dict://127.0.0.1/song"), std::string("song.mp3")}) {
    SCOPED_TRACE(url);
    const std::string path = dir.File("elsewhere.mp3");
    EXPECT_EQ(Download(url, path), Reports{StatusReport(1)});
    ExpectNothingAt(path);
  }
}

TEST_F(DownloadWorkerTest, WebRedirectsAreFollowedToTheFile) {
  StartCatalogue();
  const std::string path = dir.File("redirected.mp3");
  const std::string url = "http://" + std::string(catalogue::kFileHost) + "/sized/2048.mp3";
  const Reports reports = Download("http://www.metasearch.example/go?u=" + url, path);
  EXPECT_EQ(reports, (Reports{StatusReport(0), ProgressReport(0), ProgressReport(50),
                              ProgressReport(100), DoneReport()}));
  EXPECT_TRUE(ReadFile(path) == StreamBytes(2048));
}

TEST_F(DownloadWorkerTest, SuccessReplacesAFileThatStoodAtTheDestination) {
  StartCatalogue();
  const std::string kept = ExistingDestination();
  EXPECT_EQ(Download(SizedUrl(4096), kept).back(), DoneReport());
  EXPECT_TRUE(ReadFile(kept) == StreamBytes(4096));
  ExpectNoPartialFile();
}

TEST_F(DownloadWorkerTest, StopAfterAChunkDeletesThePartialFileAndPostsNothingMore) {
  StartCatalogue();
  const std::string kept = ExistingDestination();
  auto notify = std::make_shared<RecordingNotify>();
  notify->onReport = [control = control](const Report& report) {
    if (report.kind == Report::Progress && report.value == 10) control->stop = true;
  };
  const Reports reports = Download(SizedUrl(2'000'000), kept, notify);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), ProgressReport(10)) << "nothing after the stop";
  ExpectUnchanged(kept);
}

TEST_F(DownloadWorkerTest, DestinationInAMissingFolderIsAnError) {
  StartCatalogue();
  const std::string path = dir.File("missing/song.mp3");
  EXPECT_EQ(Download(SizedUrl(5000), path), (Reports{StatusReport(0), StatusReport(1)}));
  ExpectNothingAt(path);
}

// A full disk, made real by a file size limit: the write fails part-way.
TEST_F(DownloadWorkerTest, FailedWriteIsAnErrorAndRemovesThePartialFile) {
  StartCatalogue();
  const std::string kept = ExistingDestination();
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = 200'000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto notify = std::make_shared<RecordingNotify>();
  const Reports reports = Download(SizedUrl(1'000'000), kept, notify);
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front(), StatusReport(0));
  EXPECT_EQ(reports.back(), StatusReport(1));
  EXPECT_EQ(notify->Reasons(), std::vector<std::string>{"Failed writing body: File too large"});
  ExpectUnchanged(kept);
}

// A server that cuts its first answer at 200,000 of 1,000,000 bytes, then answers as the
// case says: a range request, only when If-Range names the file's validator, with a 206 of
// the rest; anything else with the whole file.
class ResumeTest : public DownloadWorkerTest {
 protected:
  static constexpr std::size_t kBodyBytes = 1'000'000;
  static constexpr std::size_t kCutAt = 200'000;

  struct Serving {
    std::string validatorHeader = "ETag: \"v1\"";  // "" for none
    std::string ifRange = "\"v1\"";                // what a range request must name
    bool honoursRanges = true;
    int cuts = 1;                   // how many answers are cut at kCutAt
    std::string body = Body('a');   // what the later answers serve
    bool missing = false;           // the later answers are 404s
    std::string first = Body('a');  // what the cut answers serve, up to kCutAt
  };

  static constexpr char kUrl[] = "http://files.example/song.mp3";

  // The partial file a download to path would have kept after its first answer was cut, and
  // its record, as the download reports it.
  // Its times are set an hour back, as a file kept a while ago: a file written within the
  // same tick of the file system's clock would have the same ones.
  KeptPartialFile KeepPartialFile(const std::string& path) {
    const std::string part = PartialFilePath(path, 0);
    WriteFile(part, Body('a').substr(0, kCutAt));
    SetTimesAnHourBack(part);
    return KeptFileRecord(part, LinkInfo(part), "\"v1\"", kBodyBytes);
  }

  static void SetTimesAnHourBack(const std::string& path) {
    struct timespec times[2]{};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  static struct stat LinkInfo(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
  }

  // Bytes that differ along the body, so that a piece in the wrong place shows; an MP3 by its
  // first frame, as a placed download must be.
  static std::string Body(char seed) {
    std::string body(kBodyBytes, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(seed + i % 251);
    return WithMp3Start(std::move(body));
  }

  static std::string Header(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
  }

  void Serve(Serving serving) {
    server_ = std::make_unique<RawResponseServer>([this, serving](const std::string& head) {
      const int answer = answers_++;
      const std::string& first = serving.first;
      std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n";
      if (!serving.validatorHeader.empty()) ok += serving.validatorHeader + "\r\n";
      ok += "\r\n";
      if (answer < serving.cuts) return ok + first.substr(0, kCutAt);
      if (serving.missing)
        return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      const std::string range = Header(head, "Range");
      if (serving.honoursRanges && range.starts_with("bytes=") &&
          Header(head, "If-Range") == serving.ifRange) {
        const std::size_t from = std::stoul(range.substr(6));
        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
               "-" + std::to_string(kBodyBytes - 1) + "/" + std::to_string(kBodyBytes) +
               "\r\nContent-Length: " + std::to_string(kBodyBytes - from) + "\r\n" +
               serving.validatorHeader + "\r\n\r\n" + serving.body.substr(from);
      }
      return ok + serving.body;
    });
    UseProxy(server_->Url());
  }

  std::vector<std::string> Requests() const { return server_->Requests(); }

  std::atomic<int> answers_{0};
  std::unique_ptr<RawResponseServer> server_;
};

TEST_F(ResumeTest, ACutBodyGoesOnWithARangeRequestAndEndsWhole) {
  Serve({});
  const std::string path = dir.File("resumed.mp3");
  auto notify = std::make_shared<RecordingNotify>();
  const Reports reports = Download("http://files.example/song.mp3", path, notify);
  EXPECT_EQ(reports.back(), DoneReport());
  EXPECT_TRUE(ReadFile(path) == Body('a')) << "the file equals the served one byte for byte";
  const std::vector<std::string> heads = Requests();
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(Header(heads[1], "Range"), "bytes=200000-");
  EXPECT_EQ(Header(heads[1], "If-Range"), "\"v1\"");
  EXPECT_EQ(Header(heads[0], "Range"), "") << "the first request asks for the whole file";
  ASSERT_FALSE(notify->Reasons().empty());
  EXPECT_TRUE(notify->Reasons()[0].starts_with("retrying in 2 s: ")) << notify->Reasons()[0];
  EXPECT_EQ(notify->Bytes().back(), (TransferBytes{1'000'000, 1'000'000}));
  const Reports progress(reports.begin() + 1, reports.end() - 1);
  for (std::size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GT(progress[i].value, progress[i - 1].value) << "at " << i;
  }
  ExpectNoPartialFile();
}

// The silent MP3 of the catalogue server, kBodyBytes long.
std::string Mp3Body() {
  constexpr std::size_t kSize = 1'000'000;
  std::string body;
  while (body.size() < kSize) body += catalogue::Mp3BytesAt(body.size(), kSize);
  return body;
}

// An MP3's tag is written in front of its body as the body begins: a cut body goes on from
// the body's own offset (the tag not counted), also from a kept file on "Retry", and the file
// ends as the tag and the served body byte for byte.
TEST_F(ResumeTest, AnMp3sTagInFrontOfItsBodyIsNoPartOfTheRangeAskedFor) {
  const std::string song = Mp3Body();
  FileTags tags;
  tags.artist = "AC/DC";
  tags.title = "Thunder";
  const std::string tag = Mp3TagInFrontOf(song, tags);
  ASSERT_EQ(tag.size(), 4096u);
  Serving serving;
  serving.first = song;
  serving.body = song;
  serving.cuts = 1;
  Serve(serving);
  const std::string path = dir.File("tagged.mp3");
  auto notify = std::make_shared<RecordingNotify>();
  DownloadWorker({7, notify, kUrl, path, control, nullptr, std::nullopt, std::nullopt, tags});
  EXPECT_EQ(notify->Reports().back(), DoneReport());
  EXPECT_TRUE(ReadFile(path) == tag + song) << "the tag, then the served file byte for byte";
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Header(Requests()[1], "Range"), "bytes=200000-");
  EXPECT_EQ(notify->Bytes().back(), (TransferBytes{1'000'000, 1'000'000}));

  // Cut until the tries are used up: the kept file holds the tag; "Retry" goes on after it.
  answers_ = 0;
  serving.cuts = 4;
  Serve(serving);
  const std::string other = dir.File("kept-tagged.mp3");
  auto cut = std::make_shared<RecordingNotify>();
  DownloadWorker({8, cut, kUrl, other, control, nullptr, std::nullopt, std::nullopt, tags});
  ASSERT_EQ(cut->Kept().size(), 1u);
  const KeptPartialFile kept = cut->Kept()[0];
  EXPECT_EQ(kept.prefix, 4096);
  auto retry = std::make_shared<RecordingNotify>();
  DownloadWorker({9, retry, kUrl, other, control, nullptr, kept, std::nullopt, tags});
  EXPECT_EQ(retry->Reports().back(), DoneReport());
  EXPECT_TRUE(ReadFile(other) == tag + song);
  EXPECT_EQ(Header(Requests().back(), "Range"), "bytes=200000-");
  ExpectNoPartialFile();
}

// Without a range that fits, the partial file starts again from byte 0 and still ends as the
// server's whole file: a server that ignores ranges, a file that changed (a new ETag), an
// answer with no validator (no range is asked for), a Last-Modified as the validator.
TEST_F(ResumeTest, WithoutAFittingRangeTheFileStartsAgainAndEndsWhole) {
  struct Case {
    const char* name;
    Serving serving;
    bool ranged;
  };
  Serving ignoring;
  ignoring.honoursRanges = false;
  Serving changed;
  changed.ifRange = "\"v2\"";
  changed.body = Body('k');
  Serving noValidator;
  noValidator.validatorHeader = "";
  Serving dated;
  dated.validatorHeader = "Last-Modified: Tue, 01 Dec 2026 10:00:00 GMT";
  dated.ifRange = "Tue, 01 Dec 2026 10:00:00 GMT";
  const Case cases[] = {
      {"server ignores ranges", ignoring, true},
      {"changed ETag", changed, true},
      {"no validator", noValidator, false},
      {"Last-Modified", dated, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers_ = 0;
    Serve(c.serving);
    const std::string path = dir.File("again.mp3");
    EXPECT_EQ(Download("http://files.example/song.mp3", path).back(), DoneReport());
    EXPECT_TRUE(ReadFile(path) == c.serving.body);
    const std::vector<std::string> heads = Requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(!Header(heads[1], "Range").empty(), c.ranged);
    ExpectNoPartialFile();
  }
}

// The If-Range of a request for the rest names a strong validator only: a strong ETag, else
// the Last-Modified; a weak ETag may not be named there, so without a Last-Modified beside it
// the file is asked for whole.
TEST_F(ResumeTest, IfRangeNamesAStrongValidatorOnly) {
  constexpr char kDate[] = "Tue, 01 Dec 2026 10:00:00 GMT";
  const struct {
    const char* name;
    std::string validatorHeader;
    std::string ifRange;  // "" for a request of the whole file
  } cases[] = {
      {"a strong ETag beside a date", "ETag: \"v1\"\r\nLast-Modified: " + std::string(kDate),
       "\"v1\""},
      {"a weak ETag beside a date", "ETag: W/\"v1\"\r\nLast-Modified: " + std::string(kDate),
       kDate},
      {"a weak ETag alone", "ETag: W/\"v1\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers_ = 0;
    Serving serving;
    serving.validatorHeader = c.validatorHeader;
    serving.ifRange = c.ifRange;
    Serve(serving);
    const std::string path = dir.File("strong.mp3");
    EXPECT_EQ(Download(kUrl, path).back(), DoneReport());
    EXPECT_TRUE(ReadFile(path) == Body('a'));
    const std::vector<std::string> heads = Requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(Header(heads[1], "If-Range"), c.ifRange);
    EXPECT_EQ(Header(heads[1], "Range"), c.ifRange.empty() ? "" : "bytes=200000-");
    ExpectNoPartialFile();
  }
}

// A 206 is placed only when it is the rest of the very file begun and exactly as long as its
// Content-Range says. A 206 that names another ETag or Last-Modified than the one asked for is
// another file: the file starts again from byte 0 with a request for all of it. A 206 that
// ends short of its range is a cut, and the rest is asked for; one that runs past it (a
// Content-Length beyond the range, no length at all) starts the file again. The first
// answer is cut at kCutAt each time.
TEST_F(ResumeTest, A206OfAnotherFileOrAnotherLengthIsNeverPlaced) {
  constexpr char kDate[] = "Tue, 01 Dec 2026 10:00:00 GMT";
  constexpr char kLaterDate[] = "Wed, 02 Dec 2026 10:00:00 GMT";
  const std::string first = Body('a');
  const std::string other = Body('k');
  const auto ok = [](const std::string& validator, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           validator + "\r\n\r\n" + body;
  };
  // A 206 from byte from to the end, with this validator, Content-Length and body (no
  // Content-Length when length is negative).
  const auto partial = [](std::size_t from, const std::string& validator, long long length,
                          const std::string& body) {
    std::string answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                         std::to_string(from) + "-" + std::to_string(kBodyBytes - 1) + "/" +
                         std::to_string(kBodyBytes) + "\r\n" + validator + "\r\n";
    if (length >= 0) answer += "Content-Length: " + std::to_string(length) + "\r\n";
    return answer + "Connection: close\r\n\r\n" + body;
  };
  const std::string etag = "ETag: \"v1\"";
  const std::string dated = std::string("Last-Modified: ") + kDate;
  const std::string tail = first.substr(kCutAt);
  const std::string junk(3000, 'j');
  const struct {
    const char* name;
    std::string validator;     // the first answer's
    std::string secondAnswer;  // to the request for the rest
    std::string thirdAnswer;
    std::string thirdRange;  // what the third request asks for
    std::string saved;       // what the destination holds in the end
  } cases[] = {
      {"a 206 naming another ETag", etag,
       partial(kCutAt, "ETag: \"v2\"", kBodyBytes - kCutAt, other.substr(kCutAt)),
       ok("ETag: \"v2\"", other), "", other},
      {"a 206 naming another Last-Modified", dated,
       partial(kCutAt, std::string("Last-Modified: ") + kLaterDate, kBodyBytes - kCutAt,
               other.substr(kCutAt)),
       ok(std::string("Last-Modified: ") + kLaterDate, other), "", other},
      {"a 206 shorter than its range", etag,
       partial(kCutAt, etag, 500'000, tail.substr(0, 500'000)),
       partial(700'000, etag, kBodyBytes - 700'000, first.substr(700'000)), "bytes=700000-", first},
      {"a 206 longer than its range", etag,
       partial(kCutAt, etag, static_cast<long long>(tail.size() + junk.size()), tail + junk),
       ok(etag, first), "", first},
      {"a 206 of no length that runs on", etag, partial(kCutAt, etag, -1, tail + junk),
       ok(etag, first), "", first},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers_ = 0;
    server_ = std::make_unique<RawResponseServer>([&](const std::string&) {
      const int answer = answers_++;
      // The whole length declared, the connection closed after kCutAt bytes.
      if (answer == 0) {
        const std::string whole = ok(c.validator, first);
        return whole.substr(0, whole.size() - (kBodyBytes - kCutAt));
      }
      return answer == 1 ? c.secondAnswer : c.thirdAnswer;
    });
    UseProxy(server_->Url());
    const std::string path = dir.File("placed.mp3");
    auto notify = std::make_shared<RecordingNotify>();
    EXPECT_EQ(Download(kUrl, path, notify).back(), DoneReport());
    EXPECT_EQ(ReadFile(path).size(), kBodyBytes);
    EXPECT_TRUE(ReadFile(path) == c.saved) << "the file equals the served one byte for byte";
    const std::vector<std::string> heads = Requests();
    EXPECT_EQ(heads.size(), 3u);
    if (heads.size() == 3u) {
      EXPECT_EQ(Header(heads[1], "Range"), "bytes=200000-");
      EXPECT_EQ(Header(heads[2], "Range"), c.thirdRange);
    }
    EXPECT_EQ(notify->Bytes().back(), (TransferBytes{1'000'000, 1'000'000}));
    ExpectNoPartialFile();
  }
}

// Three tries after 2, 4 and 8 seconds; when all are cut too, the download fails, its
// partial file stays, reported with what identifies it and what the rest is asked with, and
// "Retry" (a new job with that record) goes on from its end to the whole file.
TEST_F(ResumeTest, ThreeFailedTriesKeepThePartialFileAndARetryGoesOnFromIt) {
  Serving cutting;
  cutting.cuts = 4;
  Serve(cutting);
  const std::string kept = ExistingDestination();
  auto notify = std::make_shared<RecordingNotify>();
  const Reports reports = Download(kUrl, kept, notify);
  EXPECT_EQ(reports.back(), StatusReport(1));
  EXPECT_EQ(Requests().size(), 4u);
  // An empty reason says a try has begun its body; the others say why.
  std::vector<std::string> reasons = notify->Reasons();
  std::erase(reasons, std::string());
  ASSERT_EQ(reasons.size(), 4u);
  EXPECT_TRUE(reasons[0].starts_with("retrying in 2 s"));
  EXPECT_TRUE(reasons[1].starts_with("retrying in 4 s"));
  EXPECT_TRUE(reasons[2].starts_with("retrying in 8 s"));
  EXPECT_FALSE(reasons[3].starts_with("retrying")) << reasons[3];
  EXPECT_EQ(notify->Waits(),
            (std::vector<std::chrono::seconds>{std::chrono::seconds(2), std::chrono::seconds(4),
                                               std::chrono::seconds(8)}));
  EXPECT_EQ(ReadFile(kept), "the user's own file");
  ASSERT_EQ(notify->Kept().size(), 1u);
  const KeptPartialFile partial = notify->Kept()[0];
  EXPECT_EQ(partial.path, PartialFilePath(kept, 0));
  EXPECT_EQ(partial, KeptFileRecord(partial.path, LinkInfo(partial.path), "\"v1\"", kBodyBytes))
      << "the file as it is: its device, inode, size and times";
  EXPECT_TRUE(ReadFile(partial.path) == Body('a').substr(0, kCutAt));

  auto retry = std::make_shared<RecordingNotify>();
  DownloadWorker({7, retry, kUrl, kept, control, nullptr, partial});
  EXPECT_EQ(retry->Reports().back(), DoneReport());
  EXPECT_TRUE(ReadFile(kept) == Body('a')) << "the file equals the served one byte for byte";
  const std::vector<std::string> heads = Requests();
  ASSERT_EQ(heads.size(), 5u);
  EXPECT_EQ(Header(heads[4], "Range"), "bytes=200000-");
  EXPECT_EQ(Header(heads[4], "If-Range"), "\"v1\"");
  ExpectNoPartialFile();
}

// "Retry" of a row whose partial file was kept: the job names it, and the download goes on
// from its end only while it is that very file. A 206 of the rest appends; any other answer
// to the range request replaces it by a fresh partial file (a 200) or removes it (an error,
// a stop), as the download's own file. What is not that file is neither taken, nor written,
// nor removed, and the download starts anew beside it: a link or another file put at its
// name, another file that got its inode back from the file system (on ext4 a new file often
// does), the kept file once another writer appended to it.
TEST_F(ResumeTest, ARetryGoesOnFromTheFileItKeptOnlyWhileItIsThatFile) {
  enum class Swap { None, LinkToIt, OtherFile, ItsInodeReused, Appended };
  struct Case {
    const char* name;
    Serving serving;
    Swap swap;
    bool stop;
    bool ranged;                     // the request asked for the rest
    bool done;                       // the destination holds serving.body
    std::vector<std::string> names;  // the directory afterwards
  };
  Serving resuming;
  resuming.cuts = 0;
  Serving ignoring = resuming;
  ignoring.honoursRanges = false;
  Serving changed = resuming;
  changed.ifRange = "\"v2\"";
  changed.body = Body('k');
  Serving missing = resuming;
  missing.missing = true;
  const std::vector<std::string> done = {"song.mp3"};
  const std::vector<std::string> beside = {"song.mp3", "song.mp3.part"};
  const std::vector<std::string> moved = {"moved", "song.mp3", "song.mp3.part"};
  const Case cases[] = {
      {"its kept file", resuming, Swap::None, false, true, true, done},
      {"the server ignores ranges", ignoring, Swap::None, false, true, true, done},
      {"the file changed", changed, Swap::None, false, true, true, done},
      {"HTTP 404", missing, Swap::None, false, true, false, {}},
      {"stopped", resuming, Swap::None, true, true, false, {}},
      {"a link to it at its name", resuming, Swap::LinkToIt, false, false, true, moved},
      {"another file at its name", resuming, Swap::OtherFile, false, false, true, moved},
      {"another file with its inode", resuming, Swap::ItsInodeReused, false, false, true, beside},
      {"appended to by another writer", resuming, Swap::Appended, false, false, true, beside},
  };
  const std::string kept = Body('a').substr(0, kCutAt);
  const std::string users(kCutAt, 'u');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    answers_ = 0;
    Serve(c.serving);
    const std::string path = dir.File("song.mp3");
    KeptPartialFile partial = KeepPartialFile(path);
    // What the partial file's name holds when the download begins.
    std::string atName = kept;
    switch (c.swap) {
      case Swap::None:
        break;
      case Swap::LinkToIt:
        std::filesystem::rename(partial.path, dir.File("moved"));
        ASSERT_EQ(symlink("moved", partial.path.c_str()), 0);
        break;
      case Swap::OtherFile:
        std::filesystem::rename(partial.path, dir.File("moved"));
        WriteFile(partial.path, kept);
        break;
      case Swap::ItsInodeReused: {
        // The user's file of the same size; where the file system gave it another inode,
        // the record names the new one, as a reuse would have.
        std::filesystem::remove(partial.path);
        WriteFile(partial.path, users);
        const struct stat info = LinkInfo(partial.path);
        partial.device = static_cast<std::uint64_t>(info.st_dev);
        partial.inode = static_cast<std::uint64_t>(info.st_ino);
        atName = users;
        break;
      }
      case Swap::Appended:
        atName = kept + "another writer's bytes";
        std::ofstream(partial.path, std::ios::binary | std::ios::app) << "another writer's bytes";
        break;
    }
    auto notify = std::make_shared<RecordingNotify>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    if (c.stop) notify->onReport = [cancel](const Report&) { cancel->store(true); };
    DownloadWorker({7, notify, kUrl, path, control, cancel, partial});
    ASSERT_FALSE(notify->Reports().empty());
    EXPECT_EQ(notify->Reports().back() == DoneReport(), c.done);
    if (c.done) {
      EXPECT_TRUE(ReadFile(path) == c.serving.body);
    }
    EXPECT_EQ(Names(), c.names);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Header(Requests()[0], "Range"), c.ranged ? "bytes=200000-" : "");
    EXPECT_TRUE(notify->Kept().empty());
    if (c.swap == Swap::None) continue;
    if (c.names == moved) {
      EXPECT_TRUE(ReadFile(dir.File("moved")) == kept);
    }
    EXPECT_EQ(S_ISLNK(LinkInfo(partial.path).st_mode), c.swap == Swap::LinkToIt);
    EXPECT_TRUE(ReadFile(partial.path) == atName) << "left byte for byte";
  }
}

// A stop while a download waits to try again ends it within a fraction of a second, and its
// partial file goes.
TEST_F(ResumeTest, AStopDuringTheWaitDeletesThePartialFile) {
  Serve({});
  auto notify = std::make_shared<RecordingNotify>();
  // The reason is posted just before the wait for the second try, so the stop lands in the
  // wait however slowly the first try went.
  std::thread stopper([this, notify] {
    EXPECT_TRUE(notify->WaitForReason());
    control->stop = true;
  });
  const std::string path = dir.File("stopped.mp3");
  Download("http://files.example/song.mp3", path, notify);
  stopper.join();
  EXPECT_EQ(Requests().size(), 1u);
  ExpectNothingAt(path);
}

// A server that sends the headers and the start of the body (9 % of it), then nothing until
// it stops.
class StallingServerTest : public DownloadWorkerTest {
 protected:
  void StartStalling(bool beforeHeaders) {
    server_ = std::make_unique<LoopbackProxy>(
        [this, beforeHeaders](const httplib::Request&, httplib::Response& response) {
          if (beforeHeaders) server_->WaitUnlessStopping(std::chrono::seconds(60));
          response.set_content_provider(
              1'000'000, "audio/mpeg", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return server_->WaitUnlessStopping(std::chrono::seconds(60));
                const std::string start = StreamBytes(100'000);
                return sink.write(start.data(), start.size());
              });
        });
    UseProxy(server_->Url());
  }

  std::unique_ptr<LoopbackProxy> server_;
};

TEST_F(StallingServerTest, StopEndsATransferThatWaitsOnTheNetwork) {
  for (bool beforeHeaders : {false, true}) {
    SCOPED_TRACE(beforeHeaders ? "waiting for the headers" : "waiting for the body");
    StartStalling(beforeHeaders);
    control->stop = false;
    const std::string path = dir.File("stalled.mp3");
    auto notify = std::make_shared<RecordingNotify>();
    ASSERT_TRUE(StartDownloadWorker({7, notify, SizedUrl(1'000'000), path, control}));
    if (beforeHeaders) {
      ASSERT_TRUE(server_->WaitForRequests(1)) << "the request reached the stalling server";
    } else {
      ASSERT_TRUE(notify->WaitFor([](const Report& r) { return IsProgress(r) && r.value == 9; }));
    }
    const Reports before = notify->Reports();
    const auto stoppedAt = std::chrono::steady_clock::now();
    control->stop = true;
    ASSERT_TRUE(WaitForWorkersToEnd({control}, std::chrono::seconds(10)));
    // Well before the server would send anything more (60 s).
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(5));
    EXPECT_EQ(notify->Reports(), before) << "nothing after the stop";
    ExpectNothingAt(path);
    // A stalled answer reads the proxy through server_ until the proxy's destructor has
    // joined it, and reset() would empty the pointer first: the proxy goes, then the pointer.
    delete server_.get();
    (void)server_.release();
  }
}

// Two downloads to one file at once: each writes a partial file of its own (they would
// otherwise interleave in one, and each rename would put a mixture in place), and the second
// leaves the first's alone.
TEST_F(StallingServerTest, TwoDownloadsToTheSameFileEachWriteTheirOwnPartialFile) {
  StartStalling(false);
  const std::string path = dir.File("twice.mp3");
  auto first = std::make_shared<RecordingNotify>(1);
  ASSERT_TRUE(StartDownloadWorker({1, first, SizedUrl(1'000'000), path, control}));
  ASSERT_TRUE(first->WaitFor([](const Report& r) { return IsProgress(r) && r.value == 9; }));

  auto second = std::make_shared<RecordingNotify>(2);
  ASSERT_TRUE(StartDownloadWorker({2, second, SizedUrl(1'000'000), path, control}));
  ASSERT_TRUE(second->WaitFor([](const Report& r) { return IsProgress(r) && r.value == 9; }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"twice.mp3.1.part", "twice.mp3.part"}));
  EXPECT_EQ(first->Reports().back(), ProgressReport(9)) << "the first download goes on";

  control->stop = true;
  ASSERT_TRUE(WaitForWorkersToEnd({control}, std::chrono::seconds(10)));
  ExpectNothingAt(path);
}

TEST_F(StallingServerTest, RequestAsksTheProxyForTheUrlAsVelmora) {
  StartStalling(false);
  control->stop = false;
  auto notify = std::make_shared<RecordingNotify>();
  notify->onReport = [control = control](const Report& report) {
    if (report.kind == Report::Progress) control->stop = true;
  };
  Download(SizedUrl(1'000'000), dir.File("asked.mp3"), notify);
  const auto seen = server_->Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, SizedUrl(1'000'000));
  EXPECT_EQ(seen[0].userAgent, "Velmora/1.0");
}

}  // namespace
}  // namespace velmora::testing
