// The download queue without a window: its limit and order, cancel, retry and stop, the one
// rule for a config.ini without a download limit, and the state file it keeps for the next
// start (written, read back, torn). Every download goes through libcurl to a loopback server.
#include "downloads/DownloadQueue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "downloads/AudioCheck.h"
#include "downloads/FileTags.h"
#include "downloads/TransferState.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"
#include "support/Mp3Frames.h"
#include "support/RawResponseServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

constexpr std::size_t kFileBytes = 4096;
constexpr std::size_t kStallBytes = 1'000'000;
constexpr std::size_t kStallSent = 100'000;

// Records the order rows start in: a row reads "connecting" as its worker starts.
class StartOrder : public DownloadQueueObserver {
 public:
  explicit StartOrder(const DownloadQueue& queue) : queue_(queue) {}
  void RowChanged(int row, QueueChange change) override {
    if (change == QueueChange::Status && queue_.At(row).item.status == TransferStatus::Connecting) {
      started.push_back(row);
    }
  }
  std::vector<int> started;

 private:
  const DownloadQueue& queue_;
};

// A queue's tests: a loopback server as every download's proxy, answering by the URL's path:
//   /held/...    no answer while held is set (then the file)
//   /once-404/... 404 the first time, then the file
//   /stall/...   kStallBytes announced with an ETag, kStallSent sent, then nothing
//   anything else  kFileBytes bytes
class DownloadQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<LoopbackProxy>(
        [this](const httplib::Request& request, httplib::Response& response) {
          Answer(request, response);
        });
  }

  void TearDown() override {
    held = false;
    // The server goes first, ending every stalled answer, then the queues' workers end.
    server.reset();
  }

  void Answer(const httplib::Request& request, httplib::Response& response) {
    const std::string& target = request.target;
    if (target.find("/held/") != std::string::npos) {
      while (held.load() && server->WaitUnlessStopping(std::chrono::milliseconds(10))) {
      }
    }
    if (target.find("/once-404/") != std::string::npos && ++onceAsked == 1) {
      response.status = 404;
      return;
    }
    if (target.find("/stall/") != std::string::npos) {
      response.set_header("ETag", "\"v1\"");
      response.set_content_provider(kStallBytes, "audio/mpeg",
                                    [this](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset > 0)
                                        return server->WaitUnlessStopping(std::chrono::seconds(60));
                                      const std::string start = SilentMp3(kStallSent);
                                      return sink.write(start.data(), start.size());
                                    });
      return;
    }
    response.set_content(SilentMp3(kFileBytes), "audio/mpeg");
  }

  std::string Url(const std::string& path) const { return "http://files.example" + path; }

  // Delivers the queue's reports until done holds (30 s at most); false if it never did.
  static bool DeliverUntil(DownloadQueue& queue, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      queue.WaitForPosts(std::chrono::milliseconds(50));
      queue.Deliver();
    }
    return true;
  }

  static TransferStatus StatusOf(const DownloadQueue& queue, int row) {
    return queue.At(row).item.status;
  }

  static bool AllEnded(const DownloadQueue& queue) {
    for (int row = 0; row < queue.RowCount(); ++row) {
      const TransferStatus status = StatusOf(queue, row);
      if (IsRunning(status) || status == TransferStatus::Queued) return false;
    }
    return true;
  }

  TempDir dir;
  std::unique_ptr<LoopbackProxy> server;
  std::atomic<bool> held{true};
  std::atomic<int> onceAsked{0};
  ScopedEnv proxy{"http_proxy", std::nullopt};
  ScopedEnv noProxy{"no_proxy", std::nullopt};
  ScopedEnv noProxyUpper{"NO_PROXY", std::nullopt};
  void UseServer() { setenv("http_proxy", server->Url().c_str(), 1); }
};

// The limit as config.ini gives it, and 4 when the file has no such entry (as on a first
// run): that many rows run, the rest wait queued and start in the order added as places free.
TEST_F(DownloadQueueTest, RunsTheLimitAtOnceAndStartsQueuedRowsInTheOrderAdded) {
  UseServer();
  const struct {
    const char* name;
    bool entry;
    int limit;
    int running;
  } cases[] = {
      {"an entry of 2", true, 2, 2}, {"no entry", false, 0, 4}, {"an entry of 0", true, 0, 6}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    held = true;
    const std::string base = "r" + std::to_string(round++) + "-";
    SettingsValues written = SettingsValues::FirstRunDefaults();
    written.maxDownloads = c.limit;
    std::string text = FormatConfigText(written);
    if (!c.entry) text.erase(text.find("(int)maximum downloads"));
    const std::string config = dir.File("config.ini");
    WriteFile(config, text);
    const StartSettings start = LoadStartSettings(config);
    ASSERT_FALSE(start.firstRun);

    DownloadQueue queue;
    queue.SetLimit(start.values.maxDownloads);
    StartOrder order(queue);
    queue.AddObserver(&order);
    const std::size_t before = server->Requests().size();
    for (int row = 0; row < 6; ++row) {
      const std::string name = base + std::to_string(row) + ".mp3";
      queue.Add(name, Url("/held/" + name), dir.File(name));
    }
    EXPECT_EQ(queue.CountWith(TransferStatus::Connecting), c.running);
    EXPECT_EQ(queue.CountWith(TransferStatus::Queued), 6 - c.running);
    ASSERT_TRUE(server->WaitForRequests(before + static_cast<std::size_t>(c.running)));
    held = false;
    ASSERT_TRUE(
        DeliverUntil(queue, [&] { return queue.CountWith(TransferStatus::Finished) == 6; }));
    EXPECT_EQ(order.started, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    queue.RemoveObserver(&order);
  }
}

// Cancel stops a running row (its partial file goes) and gives its place to the next queued
// row at once; the cancelled row's late reports change nothing. Retry starts an error row
// again under a new id.
TEST_F(DownloadQueueTest, CancelFreesThePlaceAndRetryStartsAFailedRowAgain) {
  UseServer();
  DownloadQueue queue;
  queue.SetLimit(1);
  queue.Add("stalled.mp3", Url("/stall/a.mp3"), dir.File("stalled.mp3"));
  queue.Add("later.mp3", Url("/once-404/b.mp3"), dir.File("later.mp3"));
  ASSERT_TRUE(
      DeliverUntil(queue, [&] { return StatusOf(queue, 0) == TransferStatus::Downloading; }));
  EXPECT_EQ(StatusOf(queue, 1), TransferStatus::Queued);
  queue.Cancel(0);
  EXPECT_EQ(StatusOf(queue, 0), TransferStatus::Cancelled);
  EXPECT_NE(StatusOf(queue, 1), TransferStatus::Queued) << "its place went on at once";
  ASSERT_TRUE(DeliverUntil(queue, [&] { return StatusOf(queue, 1) == TransferStatus::Error; }));
  EXPECT_EQ(queue.At(1).reason, "HTTP 404 Not Found");
  EXPECT_EQ(StatusOf(queue, 0), TransferStatus::Cancelled) << "late reports go nowhere";
  queue.Apply({TransferReport::Kind::Done, queue.At(0).item.transferId});
  EXPECT_EQ(StatusOf(queue, 0), TransferStatus::Cancelled) << "a row cancelled on its own";

  const int firstId = queue.At(1).item.transferId;
  queue.Retry(1);
  EXPECT_NE(queue.At(1).item.transferId, firstId);
  ASSERT_TRUE(DeliverUntil(queue, [&] { return StatusOf(queue, 1) == TransferStatus::Finished; }));
  EXPECT_EQ(ReadFile(dir.File("later.mp3")), SilentMp3(kFileBytes));
  EXPECT_TRUE(queue.WaitForWorkersToEnd(std::chrono::seconds(30)));
  EXPECT_FALSE(FileExists(dir.File("stalled.mp3")));
  EXPECT_FALSE(FileExists(PartialFilePath(dir.File("stalled.mp3"), 0)));
}

// StopAll stops the running rows and the queued ones (none of which is asked for), and the
// queue goes on afterwards with rows added later.
TEST_F(DownloadQueueTest, StopAllStopsEveryRowAndLaterRowsRunAgain) {
  UseServer();
  DownloadQueue queue;
  queue.SetLimit(1);
  queue.Add("stalled.mp3", Url("/stall/a.mp3"), dir.File("stalled.mp3"));
  queue.Add("queued.mp3", Url("/files/queued.mp3"), dir.File("queued.mp3"));
  ASSERT_TRUE(DeliverUntil(queue, [&] { return queue.AnyDownloading(); }));
  const std::shared_ptr<const TransferControl> stopped = queue.Control();
  queue.StopAll();
  EXPECT_TRUE(stopped->stop.load());
  EXPECT_EQ(queue.CountWith(TransferStatus::Cancelled), 2);
  EXPECT_TRUE(queue.WaitForWorkersToEnd(std::chrono::seconds(30)));
  EXPECT_FALSE(FileExists(PartialFilePath(dir.File("stalled.mp3"), 0)));
  queue.Deliver();
  EXPECT_EQ(queue.CountWith(TransferStatus::Cancelled), 2);
  // A worker that placed its file just before it saw the stop reports it done: its row is
  // finished, as its file is there (the batch mode counts and archives it).
  queue.Apply({TransferReport::Kind::Done, queue.At(0).item.transferId});
  EXPECT_EQ(StatusOf(queue, 0), TransferStatus::Finished);

  queue.Add("after.mp3", Url("/files/after.mp3"), dir.File("after.mp3"));
  ASSERT_TRUE(DeliverUntil(queue, [&] { return StatusOf(queue, 2) == TransferStatus::Finished; }));
  EXPECT_FALSE(queue.Control()->stop.load());
  for (const SeenRequest& seen : server->Requests()) {
    EXPECT_EQ(seen.target.find("queued.mp3"), std::string::npos) << "a queued row never started";
  }
}

// Every field reads back as written, a file name that is not UTF-8 too, with and without a
// partial file.
TEST(TransferStateTest, RowsReadBackAsWritten) {
  KeptPartialFile partial;
  partial.path = "/music/caf\xE9.mp3.part";
  partial.device = 2049;
  partial.inode = 1234567890123ULL;
  partial.size = 200000;
  partial.validator = "\"v1\"";
  partial.total = 1000000;
  KeptPartialFile tagged = partial;
  tagged.prefix = 4096;
  const FileTags tags{"AC/DC",     "Caf\xE9",          "Live", "http://p/1", "http://l/1",
                      "by-sa 4.0", "\"Song\" by AC/DC"};
  const std::vector<SavedTransfer> rows = {
      {"caf\xE9.mp3", "http://host/caf%E9.mp3", "/music/caf\xE9.mp3", TransferStatus::Downloading,
       partial},
      {"queued.mp3", "http://host/q.mp3", "/music/queued.mp3", TransferStatus::Queued, {}},
      {"kept.mp3", "http://host/k.mp3", "/music/kept.mp3", TransferStatus::Error, partial},
      {"AC DC/Caf\xE9.mp3", "http://host/t.mp3", "/music/AC DC/Caf\xE9.mp3",
       TransferStatus::Downloading, tagged, tags,
       "/mus\xE9"
       "c"},
      {"untagged.mp3",
       "http://host/u.mp3",
       "/music/untagged.mp3",
       TransferStatus::Queued,
       {},
       FileTags{},
       "/music"},
      {"archive.mp3", "http://host/a.mp3", "/music/archive.mp3", TransferStatus::Downloading,
       partial, std::nullopt, "", DeclaredFile{1440, DigestKind::Md5, std::string(32, 'a')}},
      {"sized.mp3",
       "http://host/s.mp3",
       "/music/sized.mp3",
       TransferStatus::Queued,
       {},
       std::nullopt,
       "",
       DeclaredFile{1440, DigestKind::Sha1, ""}},
      {"sha1.mp3",
       "http://host/h.mp3",
       "/music/sha1.mp3",
       TransferStatus::Queued,
       {},
       std::nullopt,
       "",
       DeclaredFile{-1, DigestKind::Sha1, std::string(40, 'f')}},
  };
  const std::optional<std::vector<SavedTransfer>> read =
      ParseTransferState(FormatTransferState(rows));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, rows);
}

// A state file written before tags and a tag's prefix were kept reads as rows without them.
TEST(TransferStateTest, AFileWithoutTagsOrPrefixReadsAsNoneWritten) {
  const std::string older =
      "{\"version\": 1, \"transfers\": [{\"name\": \"a.mp3\", \"url\": \"http://h/a.mp3\","
      " \"path\": \"/m/a.mp3\", \"status\": \"downloading\", \"partial\": {\"path\":"
      " \"/m/a.mp3.part\", \"device\": 1, \"inode\": 2, \"size\": 3, \"validator\": \"v\","
      " \"total\": 9}}]}";
  const std::optional<std::vector<SavedTransfer>> read = ParseTransferState(older);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1u);
  ASSERT_TRUE((*read)[0].partial.has_value());
  EXPECT_EQ((*read)[0].partial->prefix, 0);
  EXPECT_EQ((*read)[0].tags, std::nullopt);
  EXPECT_EQ((*read)[0].foldersUnder, "");
  EXPECT_EQ((*read)[0].declared, std::nullopt);
  // A prefix that is no count is no state this program wrote.
  std::string negative = older;
  negative.replace(negative.find("\"total\": 9"), 11, "\"total\": 9, \"prefix\": -1");
  EXPECT_EQ(ParseTransferState(negative), std::nullopt);
}

// A declared file that is none a source could declare is no state this program wrote.
TEST(TransferStateTest, ADeclaredFileOfNoSourcesFormIsRefused) {
  const std::string row =
      "{\"version\": 1, \"transfers\": [{\"name\": \"a.mp3\", \"url\": \"http://h/a.mp3\","
      " \"path\": \"/m/a.mp3\", \"status\": \"queued\", \"declared\": ";
  const std::string md5(32, '0');
  EXPECT_TRUE(ParseTransferState(row + "{\"size\": 5, \"digest_kind\": \"md5\", \"digest\": \"" +
                                 md5 + "\"}}]}")
                  .has_value());
  for (const std::string& declared : std::vector<std::string>{
           "{\"size\": -2, \"digest_kind\": \"md5\", \"digest\": \"\"}",
           "{\"size\": 5, \"digest_kind\": \"crc\", \"digest\": \"\"}",
           "{\"size\": 5, \"digest_kind\": \"sha1\", \"digest\": \"" + md5 + "\"}",
           "{\"size\": 5, \"digest_kind\": \"md5\", \"digest\": \"" + std::string(32, 'g') + "\"}",
           "{\"digest_kind\": \"md5\", \"digest\": \"\"}",
           "\"md5\"",
       }) {
    SCOPED_TRACE(declared);
    EXPECT_EQ(ParseTransferState(row + declared + "}]}"), std::nullopt);
  }
}

// The state's place: XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
TEST(TransferStateTest, LivesUnderXdgStateHomeElseTheHomesLocalState) {
  ScopedEnv home("HOME", "/home/u");
  {
    ScopedEnv state("XDG_STATE_HOME", "/tmp/st");
    EXPECT_EQ(TransferStatePath(kWindowTransfersFile), "/tmp/st/velmora/transfers.json");
  }
  for (const std::optional<std::string>& state : {std::optional<std::string>{}, {"relative"}}) {
    ScopedEnv unset("XDG_STATE_HOME", state);
    EXPECT_EQ(TransferStatePath(kWindowTransfersFile),
              "/home/u/.local/state/velmora/transfers.json");
  }
}

// A torn or unreadable state file never stops a start: it is reported, renamed aside (its
// bytes kept for whoever wants to look), and the queue starts empty; the next state written
// goes to a fresh file.
TEST(TransferStateTest, ATornOrUnreadableFileIsReportedAndSetAside) {
  TempDir dir;
  const std::string full = FormatTransferState(
      {{"a.mp3", "http://host/a.mp3", "/music/a.mp3", TransferStatus::Queued, {}}});
  const struct {
    const char* name;
    std::string bytes;
    bool directory = false;
  } cases[] = {
      {"cut in half", full.substr(0, full.size() / 2)},
      {"empty", ""},
      {"not JSON", "\x01\x02garbage"},
      {"another version", R"({"version":9,"transfers":[]})"},
      {"a row of the wrong type", R"({"version":1,"transfers":[{"name":1}]})"},
      {"an unknown status",
       R"({"version":1,"transfers":[{"name":"a","url":"u","path":"p","status":"dancing"}]})"},
      {"a bad hex name",
       R"({"version":1,"transfers":[{"name":{"hex":"zz"},"url":"u","path":"p","status":"queued"}]})"},
      {"a directory", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string("velmora/") + c.name + ".json");
    std::filesystem::create_directories(dir.File("velmora"));
    if (c.directory) {
      std::filesystem::create_directories(path);
    } else {
      WriteFile(path, c.bytes);
    }
    DownloadQueue queue(path);
    const std::string problem = queue.RestoreState();
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_NE(problem.find("moved to " + path + ".broken"), std::string::npos) << problem;
    EXPECT_EQ(queue.RowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    if (!c.directory) {
      EXPECT_EQ(ReadFile(path + ".broken"), c.bytes) << "set aside whole";
    }
  }
}

// While a download runs, the state names its row and the partial file it writes (its device,
// inode, validator and total); a normal end (StopAll, or the queue's end) empties it.
TEST_F(DownloadQueueTest, TheStateNamesARunningRowsPartialFileAndANormalEndEmptiesIt) {
  UseServer();
  const std::string state = dir.File("state/velmora/transfers.json");
  const std::string path = dir.File("stalled.mp3");
  DownloadQueue queue(state);
  queue.Add("stalled.mp3", Url("/stall/a.mp3"), path);
  std::vector<SavedTransfer> rows;
  ASSERT_TRUE(DeliverUntil(queue, [&] {
    queue.SaveDueState();
    rows = ReadTransferState(state).rows;
    return rows.size() == 1 && rows[0].partial && rows[0].status == TransferStatus::Downloading;
  }));
  EXPECT_EQ(rows[0].name, "stalled.mp3");
  EXPECT_EQ(rows[0].url, Url("/stall/a.mp3"));
  EXPECT_EQ(rows[0].path, path);
  const KeptPartialFile& partial = *rows[0].partial;
  EXPECT_EQ(partial.path, PartialFilePath(path, 0));
  EXPECT_EQ(partial.validator, "\"v1\"");
  EXPECT_EQ(partial.total, static_cast<std::int64_t>(kStallBytes));
  struct stat info {};
  ASSERT_EQ(::stat(partial.path.c_str(), &info), 0);
  EXPECT_EQ(partial.device, static_cast<std::uint64_t>(info.st_dev));
  EXPECT_EQ(partial.inode, static_cast<std::uint64_t>(info.st_ino));

  queue.StopAll();
  EXPECT_FALSE(FileExists(state)) << "nothing left to go on from";
}

// A row with tags: the state keeps them and the folder its template's folders are made under,
// and names its partial file only once the body has begun, with the tag written in front of
// it as its prefix: a state read after a crash never takes the tag for part of the body.
TEST_F(DownloadQueueTest, TheStateOfATaggedRowNamesTheTagInFrontOfItsBody) {
  UseServer();
  const std::string state = dir.File("state/velmora/transfers.json");
  const std::string path = dir.File("stalled.mp3");
  FileTags tags;
  tags.artist = "AC/DC";
  tags.title = "Thunder";
  const std::size_t tag = Mp3TagInFrontOf(SilentMp3(kStallSent), tags).size();
  ASSERT_GT(tag, 0u);
  DownloadQueue queue(state);
  std::vector<std::int64_t> prefixes;
  queue.Add("stalled.mp3", Url("/stall/a.mp3"), path, std::nullopt, tags, dir.path());
  std::vector<SavedTransfer> rows;
  ASSERT_TRUE(DeliverUntil(queue, [&] {
    if (queue.At(0).writing) prefixes.push_back(queue.At(0).writing->prefix);
    queue.SaveDueState();
    rows = ReadTransferState(state).rows;
    return rows.size() == 1 && rows[0].partial.has_value();
  }));
  EXPECT_EQ(rows[0].partial->prefix, static_cast<std::int64_t>(tag));
  for (const std::int64_t prefix : prefixes) EXPECT_EQ(prefix, static_cast<std::int64_t>(tag));
  EXPECT_EQ(rows[0].tags, tags);
  EXPECT_EQ(rows[0].foldersUnder, dir.path());
  queue.StopAll();
}

// Two queues on one state file at once (two windows, two batch runs of a script): the second
// neither takes the first one's rows, whose partial files the first still writes, nor writes
// its own over them; once the first is gone, the next queue has the file.
TEST_F(DownloadQueueTest, AStateFileInUseIsNeitherReadNorWritten) {
  UseServer();
  const std::string state = dir.File("state/transfers.json");
  const std::vector<SavedTransfer> crashed = {{"left.mp3", "http://files.example/left.mp3",
                                               dir.File("left.mp3"), TransferStatus::Downloading,
                                               std::nullopt}};
  ASSERT_FALSE(WriteTransferState(state, crashed).has_value());

  auto first = std::make_unique<DownloadQueue>(state);
  EXPECT_EQ(first->RestoreState(), "");
  ASSERT_EQ(first->RowCount(), 1);
  {
    DownloadQueue second(state);
    const std::string problem = second.RestoreState();
    EXPECT_NE(problem.find("in use by another Velmora run"), std::string::npos) << problem;
    EXPECT_EQ(second.RowCount(), 0) << "the first queue's rows stay its own";
    second.Add("other.mp3", Url("/files/other.mp3"), dir.File("other.mp3"));
    ASSERT_TRUE(
        DeliverUntil(second, [&] { return StatusOf(second, 0) == TransferStatus::Finished; }));
  }
  EXPECT_EQ(ReadTransferState(state).rows, crashed) << "the second queue wrote nothing";
  first.reset();
  DownloadQueue next(state);
  EXPECT_EQ(next.RestoreState(), "");
}

// The rows a crashed run left come back as "interrupted": "Resume all" goes on from a
// partial file that is still the one the run wrote, with a range request guarded by
// If-Range, and starts from byte 0 a row whose partial file is not (another file at its
// name) or whose server does not send the range.
TEST(DownloadQueueRestoreTest, InterruptedRowsGoOnFromTheirPartialFiles) {
  TempDir dir;
  constexpr std::size_t kBytes = 300'000;
  constexpr std::size_t kWritten = 120'000;
  std::string body(kBytes, '\0');
  for (std::size_t i = 0; i < kBytes; ++i) body[i] = static_cast<char>('a' + i % 251);
  body = WithMp3Start(std::move(body));
  // Every file is served whole, or the rest of it when If-Range names its ETag.
  RawResponseServer server([&body](const std::string& head) {
    const auto header = [&head](const std::string& name) {
      const std::size_t at = head.find("\r\n" + name + ": ");
      if (at == std::string::npos) return std::string();
      const std::size_t from = at + name.size() + 4;
      return head.substr(from, head.find("\r\n", from) - from);
    };
    const std::string range = header("Range");
    const bool ranged = head.find("/ranged/") != std::string::npos;
    if (ranged && range.starts_with("bytes=") && header("If-Range") == "\"v1\"") {
      const std::size_t from = std::stoul(range.substr(6));
      return "HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\nContent-Range: bytes " +
             std::to_string(from) + "-" + std::to_string(kBytes - 1) + "/" +
             std::to_string(kBytes) + "\r\nContent-Length: " + std::to_string(kBytes - from) +
             "\r\n\r\n" + body.substr(from);
    }
    return "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(kBytes) +
           "\r\n\r\n" + body;
  });
  ScopedEnv proxy("http_proxy", server.Url());
  ScopedEnv noProxy("no_proxy", std::nullopt);

  // What a crash leaves: partial files and the state that names them.
  const auto partialOf = [&](const std::string& name, const std::string& bytes) {
    const std::string part = PartialFilePath(dir.File(name), 0);
    WriteFile(part, bytes);
    struct stat info {};
    EXPECT_EQ(::stat(part.c_str(), &info), 0);
    KeptPartialFile record = KeptFileRecord(part, info, "\"v1\"", kBytes);
    record.size = 0;  // the last writes may not have reached the state
    return record;
  };
  KeptPartialFile swapped = partialOf("swapped.mp3", "not the run's");
  swapped.inode += 1;  // another file stands at its name now
  // A tagged row: its partial file is its tag, then the body as far as it came.
  FileTags tags;
  tags.artist = "AC/DC";
  tags.title = "Thunder";
  const std::string tag = Mp3TagInFrontOf(body, tags);
  ASSERT_FALSE(tag.empty());
  KeptPartialFile tagged = partialOf("tagged.mp3", tag + body.substr(0, kWritten));
  tagged.prefix = static_cast<std::int64_t>(tag.size());
  const std::vector<SavedTransfer> saved = {
      {"resumed.mp3", "http://files.example/ranged/r.mp3", dir.File("resumed.mp3"),
       TransferStatus::Downloading, partialOf("resumed.mp3", body.substr(0, kWritten))},
      {"tagged.mp3", "http://files.example/ranged/t.mp3", dir.File("tagged.mp3"),
       TransferStatus::Downloading, tagged, tags, dir.path()},
      {"swapped.mp3", "http://files.example/ranged/s.mp3", dir.File("swapped.mp3"),
       TransferStatus::Downloading, swapped},
      {"whole.mp3", "http://files.example/plain/w.mp3", dir.File("whole.mp3"),
       TransferStatus::Queued, partialOf("whole.mp3", body.substr(0, kWritten)), std::nullopt, "",
       DeclaredFile{static_cast<std::int64_t>(kBytes), DigestKind::Md5, ""}},
      // The server's file is not the one its source declared: it is never placed.
      {"declared.mp3", "http://files.example/ranged/d.mp3", dir.File("declared.mp3"),
       TransferStatus::Downloading, partialOf("declared.mp3", body.substr(0, kWritten)),
       std::nullopt, "", DeclaredFile{static_cast<std::int64_t>(kBytes) + 1, DigestKind::Md5, ""}},
  };
  const std::string state = dir.File("state/transfers.json");
  ASSERT_FALSE(WriteTransferState(state, saved).has_value());

  DownloadQueue queue(state);
  EXPECT_EQ(queue.RestoreState(), "");
  ASSERT_EQ(queue.RowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(queue.At(row).item.status, TransferStatus::Interrupted);
    EXPECT_EQ(queue.At(row).name, saved[static_cast<std::size_t>(row)].name);
  }
  ASSERT_TRUE(queue.At(0).kept.has_value());
  EXPECT_EQ(queue.At(0).kept->size, static_cast<std::int64_t>(kWritten)) << "as the file is now";
  ASSERT_TRUE(queue.At(1).kept.has_value());
  EXPECT_EQ(queue.At(1).kept->prefix, tagged.prefix);
  EXPECT_EQ(queue.At(1).item.tags, tags);
  EXPECT_EQ(queue.At(1).item.foldersUnder, dir.path());
  EXPECT_FALSE(queue.At(2).kept.has_value()) << "not the file the run wrote";

  queue.ResumeAll();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (queue.CountWith(TransferStatus::Finished) + queue.CountWith(TransferStatus::Error) < 5 &&
         std::chrono::steady_clock::now() < end) {
    queue.WaitForPosts(std::chrono::milliseconds(50));
    queue.Deliver();
  }
  EXPECT_EQ(queue.CountWith(TransferStatus::Finished), 4);
  EXPECT_EQ(queue.At(3).item.declared, saved[3].declared);
  EXPECT_EQ(queue.At(4).item.status, TransferStatus::Error);
  EXPECT_NE(queue.At(4).reason.find(kSizeMismatch), std::string::npos) << queue.At(4).reason;
  EXPECT_FALSE(std::filesystem::exists(dir.File("declared.mp3")));
  for (const char* name : {"resumed.mp3", "swapped.mp3", "whole.mp3"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadFile(dir.File(name)) == body) << "byte for byte";
  }
  EXPECT_TRUE(ReadFile(dir.File("tagged.mp3")) == tag + body) << "its tag, then the body whole";
  EXPECT_EQ(ReadFile(PartialFilePath(dir.File("swapped.mp3"), 0)), "not the run's")
      << "another file at its name is left alone";
  std::vector<std::string> ranges;
  for (const std::string& head : server.Requests()) {
    if (head.find("\r\nRange: ") == std::string::npos) continue;
    EXPECT_NE(head.find("\r\nIf-Range: \"v1\""), std::string::npos) << head;
    ranges.push_back(head.substr(0, head.find("\r\n")));
  }
  // The resumed row asks from its file's end; the plain server's row asks too, gets a 200 and
  // starts again from byte 0; the swapped row asks for the whole file.
  // The tagged row asks from its body's end, its tag not counted; the declared row asks from
  // its file's end too.
  EXPECT_EQ(ranges.size(), 4u);
  for (const char* link : {"/ranged/r.mp3", "/ranged/t.mp3"}) {
    SCOPED_TRACE(link);
    std::size_t rangedFrom = 0;
    for (const std::string& head : server.Requests()) {
      if (head.find(link) != std::string::npos &&
          head.find("\r\nRange: bytes=" + std::to_string(kWritten) + "-\r\n") !=
              std::string::npos) {
        ++rangedFrom;
      }
    }
    EXPECT_EQ(rangedFrom, 1u);
  }
}

}  // namespace
}  // namespace velmora::testing
