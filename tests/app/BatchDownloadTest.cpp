// The batch mode's downloads (--download, --overwrite, --archive), run as the real program
// against the catalogue server and against loopback servers of the tests' own.
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "BatchProgram.h"
#include "EnginePages.h"
#include "Mp3Stream.h"
#include "config/ConfigFile.h"
#include "downloads/DownloadWorker.h"
#include "support/LoopbackProxy.h"
#include "support/Mp3Frames.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

bool HoldsPartialFile(const std::string& path) {
  const std::vector<std::string> names = FolderNames(path);
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return name.ends_with(".part"); });
}

// Waits up to ten seconds for what to hold.
bool Eventually(const std::function<bool()>& what) {
  for (int i = 0; i < 1000; ++i) {
    if (what()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return what();
}

// A loopback server in front of the catalogue server: every request goes on to it, and the
// requests for the songs' files are counted, with the most of them under way at once. Each
// file request is held for a moment, so that downloads which may overlap do.
class CountingForwarder {
 public:
  explicit CountingForwarder(int cataloguePort)
      : port_(cataloguePort),
        proxy_([this](const httplib::Request& request, httplib::Response& response) {
          Forward(request, response);
        }) {}

  std::string Url() const { return proxy_.Url(); }
  int FileRequests() const { return fileRequests_; }
  int MostAtOnce() const { return mostAtOnce_; }

  // The body the catalogue server serves at url, asked directly.
  std::string Served(const std::string& url) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_url_encode(false);
    const httplib::Result result = client.Get(url.c_str());
    return result && result->status == 200 ? result->body : "(not served)";
  }

 private:
  void Forward(const httplib::Request& request, httplib::Response& response) {
    const bool file = request.target.starts_with(std::string("http://") + catalogue::kFileHost);
    if (file) {
      ++fileRequests_;
      const int now = ++underWay_;
      int most = mostAtOnce_;
      while (now > most && !mostAtOnce_.compare_exchange_weak(most, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    RelayToLoopback(port_, request, response);
    if (file) --underWay_;
  }

  int port_;
  std::atomic<int> fileRequests_{0};
  std::atomic<int> underWay_{0};
  std::atomic<int> mostAtOnce_{0};
  LoopbackProxy proxy_;
};

class BatchDownloadTest : public BatchModeTest {
 protected:
  // Eight songs of one artist, all found by the first engine alone.
  void UseEightSongs(const std::string& configText) {
    std::string songs;
    for (int i = 1; i <= 8; ++i) songs += "Many\tSong " + std::to_string(i) + "\t100\t.mp3\n";
    WriteFile(dir.File("catalogue.tsv"), songs);
    RestartServer({});
    WriteFile(ConfigPath(), configText);
    WriteFile(dir.File("list.txt"), "Many\r\n");
  }

  static std::string ConfigText(int maxDownloads) {
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = {true, false, false, false};
    values.maxDownloads = maxDownloads;
    // The files as the server sent them: tags are a test of their own (BatchTagsTest).
    values.writeTags = false;
    return FormatConfigText(values);
  }

  std::string Got(const std::string& name) const { return dir.File("got/" + name); }
};

std::string SongUrl(int number) {
  return std::string("http://") + catalogue::kFileHost + "/songs/Many%20-%20Song%20" +
         std::to_string(number) + ".mp3";
}

// Every hit arrives byte for byte under the download command's name, never more at once than
// config.ini's limit (4 when it has none), with nothing on a standard error that is a file but
// the summary; a second run finds every file there and asks for none.
TEST_F(BatchDownloadTest, FetchesEveryHitByteForByteAtMostTheLimitAtOnceAndOnlyOnce) {
  std::string withoutLimit = ConfigText(0);
  const std::string limitLine = "(int)maximum downloads=\"0\"\r\n";
  ASSERT_NE(withoutLimit.find(limitLine), std::string::npos);
  withoutLimit.erase(withoutLimit.find(limitLine), limitLine.size());
  const std::pair<std::string, int> cases[] = {{ConfigText(2), 2}, {withoutLimit, 4}};
  for (const auto& [configText, limit] : cases) {
    UseEightSongs(configText);
    fs::remove_all(dir.File("got"));
    CountingForwarder forwarder(server->Port());
    const QString proxy = QString::fromStdString(forwarder.Url());
    const std::string errFile = dir.File("err.txt");
    const Outcome first = RunThrough(
        proxy, {"--batch", "list.txt", "--download", "got"},
        [&](QProcess& process) { process.setStandardErrorFile(QString::fromStdString(errFile)); });
    EXPECT_EQ(first.status, 0) << ReadFile(errFile);
    EXPECT_EQ(ReadFile(errFile), "velmora: 8 downloaded, 0 skipped, 0 failed\n");
    EXPECT_EQ(forwarder.FileRequests(), 8);
    EXPECT_EQ(forwarder.MostAtOnce(), limit);
    std::vector<std::string> expected;
    for (int i = 1; i <= 8; ++i) {
      const std::string name = "Many - Song " + std::to_string(i) + ".mp3";
      expected.push_back(name);
      EXPECT_EQ(ReadFile(Got(name)), forwarder.Served(SongUrl(i))) << name;
    }
    EXPECT_EQ(FolderNames(dir.File("got")), expected);

    const Outcome second = RunThrough(proxy, {"--batch", "list.txt", "--download", "got"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "velmora: 0 downloaded, 8 skipped, 0 failed\n");
    EXPECT_EQ(forwarder.FileRequests(), 8) << "no file was asked for again";
  }
}

// A file the server does not have is listed with its link and the reason the transfers
// window gives; the others arrive all the same, and the run ends with status 1.
TEST_F(BatchDownloadTest, AFailedDownloadIsListedAndTheOthersArrive) {
  catalogue::ServerOptions options;
  options.statusRules = {{404, "/songs/Band"}};
  RestartServer(options);
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, false, false, false};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Test Artist\r\nBand\r\n");

  const Outcome outcome = Run({"--batch", "list.txt", "--download", "got", "--json"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, std::string("velmora: cannot download http://") + catalogue::kFileHost +
                             "/songs/Band%20-%20Other%20Song.mp3: HTTP 404 Not Found\n"
                             "velmora: 1 downloaded, 0 skipped, 1 failed\n");
  EXPECT_EQ(FolderNames(dir.File("got")), std::vector<std::string>{"Test Artist - Keeper.mp3"});
  EXPECT_NE(outcome.out.find("\"title\":\"Band - Other Song.mp3\""), std::string::npos)
      << "the JSON lines come first: " << outcome.out;
}

// The catalogue's stream of that many bytes, as a song's file is served.
std::string StreamBytes(std::uint64_t bytes) {
  std::string stream;
  while (stream.size() < bytes) stream += catalogue::Mp3BytesAt(stream.size(), bytes);
  return stream;
}

// The Internet Archive's file metadata declares each file's size and digest, which its
// download is checked against: a song whose md5 or size differs fails with that reason, on
// standard error as a failed download, and is not placed; the ones that match arrive. The
// songs come from the catalogue server's archive host, through a loopback proxy that
// rewrites what the metadata declares.
TEST_F(BatchDownloadTest, AFileOfAnotherChecksumOrSizeThanTheArchiveDeclaresFails) {
  std::string songs;
  for (int i = 1; i <= 4; ++i) songs += "Declared\tSong " + std::to_string(i) + "\t100\t.mp3\n";
  WriteFile(dir.File("catalogue.tsv"), songs);
  RestartServer({});
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {false, false, false, false};
  WriteFile(ConfigPath(), FormatConfigText(values) + "(bool)archive=\"1\"\r\n");
  WriteFile(dir.File("engines.json"), ReadFile(VELMORA_SOURCE_DIR "/scripts/demo/engines.json"));
  WriteFile(dir.File("list.txt"), "Declared\r\n");
  const std::string served = StreamBytes(catalogue::Mp3FileSize(100));
  const std::string md5 =
      QCryptographicHash::hash(QByteArray::fromStdString(served), QCryptographicHash::Md5)
          .toHex()
          .toStdString();
  const int port = server->Port();
  LoopbackProxy rewriting([&](const httplib::Request& request, httplib::Response& response) {
    RelayToLoopback(port, request, response);
    if (request.target.find("/metadata/") == std::string::npos) return;
    nlohmann::json item = nlohmann::json::parse(response.body);
    for (nlohmann::json& file : item["files"]) {
      const std::string name = file["name"];
      if (name == "Declared/Song 1.mp3") file["md5"] = std::string(32, '0');
      if (name == "Declared/Song 2.mp3") file["size"] = std::to_string(served.size() + 1);
      if (name == "Declared/Song 3.mp3") file["md5"] = md5;
    }
    response.set_content(item.dump(), "application/json");
  });

  const Outcome outcome = RunThrough(QString::fromStdString(rewriting.Url()),
                                     {"--batch", "list.txt", "--download", "got"});
  EXPECT_EQ(outcome.status, 1);
  const std::string link = "http://archive.example/download/declared-song-";
  EXPECT_NE(outcome.err.find("velmora: cannot download " + link +
                             "1-1/Declared/Song%201.mp3: checksum does not match\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("velmora: cannot download " + link +
                             "2-2/Declared/Song%202.mp3: size does not match\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with("velmora: 2 downloaded, 0 skipped, 2 failed\n")) << outcome.err;
  EXPECT_EQ(FolderNames(dir.File("got")),
            (std::vector<std::string>{"Declared - Song 3.mp3", "Declared - Song 4.mp3"}));
  // A first run writes tags: the tag goes in front of the song, and the declared md5 is of
  // the server's bytes after it.
  const std::string placed = ReadFile(Got("Declared - Song 3.mp3"));
  EXPECT_TRUE(placed.starts_with("ID3") && placed.ends_with(served));
}

// The download folder and the archive are checked before the search: one that cannot be
// used ends the run with status 2 and its reason, and nothing is asked of the network.
TEST_F(BatchDownloadTest, AFolderOrArchiveThatCannotBeUsedEndsBeforeTheSearch) {
  WriteFile(dir.File("list.txt"), "Band\r\n");
  WriteFile(dir.File("plain"), "a file");
  fs::create_directory(dir.File("folder"));
  const std::pair<QStringList, std::string> cases[] = {
      {{"--download", "plain"}, "velmora: cannot use the download folder \"plain\": "},
      {{"--download", "plain/sub"}, "velmora: cannot use the download folder \"plain/sub\": "},
      {{"--download", "got", "--archive", "folder"},
       "velmora: cannot use the archive \"folder\": Is a directory\n"},
      // Read-only by its permission bits, for root too, who could write there all the same.
      {{"--download", "readonly"},
       "velmora: cannot use the download folder \"readonly\": Permission denied\n"},
      {{"--download", "readonly/sub"},
       "velmora: cannot use the download folder \"readonly/sub\": "},
  };
  fs::create_directory(dir.File("readonly"));
  fs::permissions(dir.File("readonly"), fs::perms(0555));
  const QString nowhere = QString("http://127.0.0.1:%1").arg(ClosedLoopbackPort());
  for (const auto& [arguments, message] : cases) {
    const Outcome outcome = RunThrough(nowhere, QStringList{"--batch", "list.txt"} + arguments);
    EXPECT_EQ(outcome.status, 2) << message;
    EXPECT_EQ(outcome.err.rfind(message, 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(FolderNames(dir.File("readonly")), std::vector<std::string>{}) << "nothing left there";
}

// A loopback server that answers every search with a playlist of the test's entries, serves
// each file on f.example as an MP3 frame and the text "file PATH", and answers a path holding
// "missing" with a 404.
class BatchDownloadPagesTest : public BatchModeTest {
 protected:
  void SetUp() override {
    BatchModeTest::SetUp();
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = {false, false, false, true};
    // The files as the server sent them: tags are a test of their own (BatchTagsTest).
    values.writeTags = false;
    WriteConfig(values);
    WriteFile(dir.File("list.txt"), "songs\r\n");
  }

  // Entries: a title and a path on f.example.
  void Serve(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string playlist = "#EXTM3U\n";
    for (const auto& [title, path] : entries) {
      playlist += "#EXTINF:-1," + title + "\nhttp://f.example" + path + "\n";
    }
    pages = std::make_unique<LoopbackProxy>([playlist](const httplib::Request& request,
                                                       httplib::Response& response) {
      const std::string prefix = "http://f.example";
      if (!request.target.starts_with(prefix)) {
        response.set_content(playlist, "audio/x-mpegurl");
      } else if (request.target.find("missing") != std::string::npos) {
        response.status = 404;
      } else {
        response.set_content(Mp3Then("file " + request.target.substr(prefix.size())), "audio/mpeg");
      }
    });
  }

  Outcome Download(const QStringList& options = {}) {
    return RunThrough(QString::fromStdString(pages->Url()),
                      QStringList{"--batch", "list.txt", "--download", "got"} + options);
  }

  // The paths asked for on f.example, in order.
  std::vector<std::string> FileRequests() const {
    std::vector<std::string> paths;
    for (const SeenRequest& seen : pages->Requests()) {
      if (seen.target.starts_with("http://f.example/")) paths.push_back(seen.target.substr(16));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  std::string Got(const std::string& name) const { return dir.File("got/" + name); }

  std::unique_ptr<LoopbackProxy> pages;
};

// Names as the download command makes them (unsafe bytes as blanks, a Windows-1252 title in
// UTF-8, the extension of the file, not the title's), a number before the extension for each
// later hit of the same name in any case, and each link fetched once.
TEST_F(BatchDownloadPagesTest, NamesAreTheDownloadCommandsWithANumberForEachClash) {
  Serve({{"Same.mp3", "/1.mp3"},
         {"Same", "/2.mp3"},
         {"same.MP3", "/3.mp3"},
         {"Same.mp3", "/1.mp3"},
         {"a/b:c?", "/4.mp3"},
         {"Caf\xE9", "/5.mp3"},
         {"Mr. Smith - Song", "/6.mp3"},
         {"Mr. Smith - Song", "/7.mp3"},
         {"..", "/8.mp3"},
         {"Birds and Nature.wav", "/9.mp3"},
         {"Tune", "/10.ogg"}});
  const Outcome outcome = Download();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "velmora: 10 downloaded, 0 skipped, 0 failed\n");
  const std::pair<std::string, std::string> files[] = {
      {"Same.mp3", "/1.mp3"},
      {"Same (2).mp3", "/2.mp3"},
      {"same (3).MP3", "/3.mp3"},
      {"a b c .mp3", "/4.mp3"},
      {"Caf\xC3\xA9.mp3", "/5.mp3"},
      {"Mr. Smith - Song.mp3", "/6.mp3"},
      {"Mr. Smith - Song (2).mp3", "/7.mp3"},
      {"download.mp3", "/8.mp3"},
      {"Birds and Nature.mp3", "/9.mp3"},
      {"Tune.ogg", "/10.ogg"},
  };
  std::vector<std::string> names;
  for (const auto& [name, path] : files) {
    names.push_back(name);
    EXPECT_EQ(ReadFile(Got(name)), Mp3Then("file " + path)) << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FolderNames(dir.File("got")), names);
  EXPECT_EQ(FileRequests(),
            (std::vector<std::string>{"/1.mp3", "/10.ogg", "/2.mp3", "/3.mp3", "/4.mp3", "/5.mp3",
                                      "/6.mp3", "/7.mp3", "/8.mp3", "/9.mp3"}));
}

// The reported attack: titles naming the run's own files, downloaded into the folder the run
// works in with --overwrite. Each title's name ends in an audio extension and starts with no
// dot, so the list, the archive, the export, config.ini, engines.json and a dot file stay as
// they were.
TEST_F(BatchDownloadPagesTest, TitlesNamingTheRunsOwnFilesGetAudioNamesBesideThem) {
  Serve({{"done.txt", "/1.mp3"},
         {"terms.txt", "/2.mp3"},
         {"hits.m3u", "/3.mp3"},
         {".bashrc", "/4.mp3"},
         {"config.ini", "/5.mp3"},
         {"engines.json", "/6.mp3"}});
  WriteFile(dir.File("terms.txt"), "songs\r\n");
  WriteFile(dir.File("done.txt"), "http://f.example/old.mp3\n");
  WriteFile(dir.File(".bashrc"), "mine\n");
  const std::string config = ReadFile(ConfigPath());
  const Outcome outcome = RunThrough(QString::fromStdString(pages->Url()),
                                     {"--batch", "terms.txt", "--download", ".", "--archive",
                                      "done.txt", "--export", "hits.m3u", "--overwrite"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "velmora: 6 downloaded, 0 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(dir.File("terms.txt")), "songs\r\n");
  EXPECT_EQ(ReadFile(ConfigPath()), config);
  EXPECT_EQ(ReadFile(dir.File(".bashrc")), "mine\n");
  EXPECT_FALSE(FileExists(dir.File("engines.json")));
  EXPECT_EQ(ReadFile(dir.File("hits.m3u")).rfind("#EXTM3U", 0), 0u);
  const std::string archive = ReadFile(dir.File("done.txt"));
  EXPECT_EQ(archive.rfind("http://f.example/old.mp3\n", 0), 0u) << archive;
  EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 7) << archive;
  const std::pair<std::string, std::string> files[] = {
      {"done.txt.mp3", "/1.mp3"}, {"terms.txt.mp3", "/2.mp3"},  {"hits.m3u.mp3", "/3.mp3"},
      {"bashrc.mp3", "/4.mp3"},   {"config.ini.mp3", "/5.mp3"}, {"engines.json.mp3", "/6.mp3"},
  };
  for (const auto& [name, path] : files)
    EXPECT_EQ(ReadFile(dir.File(name)), Mp3Then("file " + path)) << name;
}

// Run files whose names a title's name does take (an archive, an export and a list with an
// audio extension, reached by another spelling of the folder) are never replaced either: the
// title's file is numbered as for an earlier hit of the same name.
TEST_F(BatchDownloadPagesTest, ARunFileAtATitlesNameMakesTheDownloadTakeTheNextNumber) {
  Serve({{"done", "/1.mp3"}, {"Hits", "/2.mp3"}, {"terms", "/3.mp3"}});
  WriteFile(dir.File("terms.mp3"), "songs\r\n");
  WriteFile(dir.File("done.mp3"), "http://f.example/old.mp3\n");
  fs::create_directory(dir.File("elsewhere"));
  fs::create_symlink("../hits.mp3", dir.File("elsewhere/hits.m3u"));
  const Outcome outcome =
      RunThrough(QString::fromStdString(pages->Url()),
                 {"--batch", "./terms.mp3", "--download", QString::fromStdString(dir.path() + "/"),
                  "--archive", "done.mp3", "--export", "elsewhere/hits.m3u", "--overwrite"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "velmora: 3 downloaded, 0 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(dir.File("terms.mp3")), "songs\r\n");
  EXPECT_EQ(ReadFile(dir.File("done.mp3")).rfind("http://f.example/old.mp3\n", 0), 0u);
  EXPECT_EQ(ReadFile(dir.File("hits.mp3")).rfind("#EXTM3U", 0), 0u);
  EXPECT_EQ(ReadFile(dir.File("done (2).mp3")), Mp3Then("file /1.mp3"));
  EXPECT_EQ(ReadFile(dir.File("Hits (2).mp3")), Mp3Then("file /2.mp3"));
  EXPECT_EQ(ReadFile(dir.File("terms (2).mp3")), Mp3Then("file /3.mp3"));
}

// A title too long for a file name with its partial file's ".part" beside it (251 bytes of
// Latin letters, 90 CJK characters) is cut at a character boundary so that NAME.99.part fits
// the file system's 255 bytes, keeping its extension and the number of a later hit.
TEST_F(BatchDownloadPagesTest, ALongTitleIsCutAtACharacterSoItsPartialFileFits) {
  const std::string latin(251, 'a');
  std::string cjk;
  for (int i = 0; i < 90; ++i) cjk += "\xE6\xB5\xB7";
  Serve({{latin, "/1.mp3"}, {cjk, "/2.mp3"}, {cjk, "/3.mp3"}});
  const Outcome outcome = Download();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "velmora: 3 downloaded, 0 skipped, 0 failed\n");
  std::string cjk81;
  std::string cjk79;
  for (int i = 0; i < 81; ++i) cjk81 += "\xE6\xB5\xB7";
  for (int i = 0; i < 79; ++i) cjk79 += "\xE6\xB5\xB7";
  const std::pair<std::string, std::string> files[] = {
      {std::string(243, 'a') + ".mp3", "/1.mp3"},  // 247 bytes: ".99.part" brings it to 255
      {cjk81 + ".mp3", "/2.mp3"},                  // 247 bytes
      {cjk79 + " (2).mp3", "/3.mp3"},              // 245: a 244-byte cut would split a character
  };
  for (const auto& [name, path] : files) {
    EXPECT_LE(name.size(), 247u);
    EXPECT_EQ(ReadFile(Got(name)), Mp3Then("file " + path)) << name.size();
  }
  EXPECT_EQ(FolderNames(dir.File("got")).size(), 3u);
}

// A directory standing at a hit's name is no file to skip: that download fails with the
// system's reason, without a request, with --overwrite too, and the others arrive.
TEST_F(BatchDownloadPagesTest, ADirectoryAtAHitsNameFailsThatDownload) {
  Serve({{"Kept", "/kept.mp3"}, {"New", "/new.mp3"}});
  fs::create_directories(dir.File("got/Kept.mp3"));
  for (const QStringList& options : {QStringList{}, QStringList{"--overwrite"}}) {
    SCOPED_TRACE(options.join(' ').toStdString());
    fs::remove(Got("New.mp3"));
    const Outcome outcome = Download(options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "velmora: cannot download http://f.example/kept.mp3: Is a directory\n"
              "velmora: 1 downloaded, 0 skipped, 1 failed\n");
    EXPECT_EQ(ReadFile(Got("New.mp3")), Mp3Then("file /new.mp3"));
    EXPECT_TRUE(fs::is_directory(Got("Kept.mp3")));
  }
  EXPECT_EQ(FileRequests(), (std::vector<std::string>{"/new.mp3", "/new.mp3"}));
}

// A link whose host is written in the user's characters (UTF-8, as the tests' locale has it)
// is fetched by the host's ASCII form: libcurl converts the name in the locale the program
// takes from the environment at start, and without it refuses such a link as malformed.
TEST_F(BatchDownloadPagesTest, ALinkWithAHostInTheUsersCharactersIsFetchedByItsAsciiForm) {
  const std::string playlist =
      "#EXTM3U\n#EXTINF:-1,B\xC3\xBC"
      "cher\nhttp://b\xC3\xBC"
      "cher.example/song.mp3\n";
  const std::string asciiLink = "http://xn--bcher-kva.example/song.mp3";
  pages = std::make_unique<LoopbackProxy>(
      [playlist, asciiLink](const httplib::Request& request, httplib::Response& response) {
        if (request.target == asciiLink) {
          response.set_content(Mp3Then("file /song.mp3"), "audio/mpeg");
        } else {
          response.set_content(playlist, "audio/x-mpegurl");
        }
      });
  const Outcome outcome = Download();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "velmora: 1 downloaded, 0 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(Got("B\xC3\xBC"
                         "cher.mp3")),
            Mp3Then("file /song.mp3"));
}

// A file that is there is left alone and not asked for, unless --overwrite: then it is
// fetched and replaced.
TEST_F(BatchDownloadPagesTest, AnExistingFileIsSkippedUnlessOverwriteIsGiven) {
  Serve({{"Kept", "/kept.mp3"}, {"New", "/new.mp3"}});
  fs::create_directory(dir.File("got"));
  WriteFile(Got("Kept.mp3"), "mine");

  const Outcome skipping = Download();
  EXPECT_EQ(skipping.status, 0) << skipping.err;
  EXPECT_EQ(skipping.err, "velmora: 1 downloaded, 1 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(Got("Kept.mp3")), "mine");
  EXPECT_EQ(FileRequests(), std::vector<std::string>{"/new.mp3"});

  const Outcome overwriting = Download({"--overwrite"});
  EXPECT_EQ(overwriting.status, 0) << overwriting.err;
  EXPECT_EQ(overwriting.err, "velmora: 2 downloaded, 0 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(Got("Kept.mp3")), Mp3Then("file /kept.mp3"));
  EXPECT_EQ(ReadFile(Got("New.mp3")), Mp3Then("file /new.mp3"));
}

// The archive gets each link whose download finished, on a line of its own; a link in it is
// not fetched again even when its file has been moved away.
TEST_F(BatchDownloadPagesTest, TheArchiveSkipsTheLinkOfAMovedFile) {
  Serve({{"One", "/one.mp3"}, {"Two", "/two.mp3"}, {"Gone", "/missing.mp3"}});
  // A last line without its LF, as an editor may leave it.
  WriteFile(dir.File("archive.txt"), "http://f.example/old.mp3");

  const Outcome first = Download({"--archive", "archive.txt"});
  EXPECT_EQ(first.status, 1) << "the missing file failed";
  const std::string archive = ReadFile(dir.File("archive.txt"));
  EXPECT_TRUE(archive ==
                  "http://f.example/old.mp3\nhttp://f.example/one.mp3\n"
                  "http://f.example/two.mp3\n" ||
              archive ==
                  "http://f.example/old.mp3\nhttp://f.example/two.mp3\n"
                  "http://f.example/one.mp3\n")
      << archive;

  fs::rename(Got("One.mp3"), dir.File("One.mp3"));
  const Outcome second = Download({"--archive", "archive.txt"});
  EXPECT_EQ(second.err,
            "velmora: cannot download http://f.example/missing.mp3: HTTP 404 Not Found\n"
            "velmora: 0 downloaded, 2 skipped, 1 failed\n");
  EXPECT_FALSE(FileExists(Got("One.mp3")));
  EXPECT_EQ(FileRequests(),
            (std::vector<std::string>{"/missing.mp3", "/missing.mp3", "/one.mp3", "/two.mp3"}));
}

// SIGINT or SIGTERM while a download is under way stops it, removes its partial file, keeps
// what finished (in the folder and the archive), says so and ends with 128 + the signal.
TEST_F(BatchDownloadPagesTest, AStopSignalMidDownloadLeavesNoPartialFile) {
  std::atomic<bool> released{false};
  const std::string playlist =
      "#EXTM3U\n#EXTINF:-1,Quick\nhttp://f.example/quick.mp3\n"
      "#EXTINF:-1,Slow\nhttp://f.example/slow.mp3\n";
  LoopbackProxy stalling([&](const httplib::Request& request, httplib::Response& response) {
    if (request.target.ends_with("/quick.mp3")) {
      response.set_content(Mp3Then("quick"), "audio/mpeg");
    } else if (request.target.ends_with("/slow.mp3")) {
      // Part of the body, then nothing until the test ends.
      response.set_content_provider(1000000, "audio/mpeg",
                                    [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset == 0)
                                        return sink.write(SilentMp3(65536).data(), 65536);
                                      while (!released)
                                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                      return false;
                                    });
    } else {
      response.set_content(playlist, "audio/x-mpegurl");
    }
  });
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }
  } release{released};

  for (const auto& [number, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    fs::remove_all(dir.File("got"));
    fs::remove(dir.File("archive.txt"));
    QProcess process;
    StartProgram(process, dir.path(), QString::fromStdString(stalling.Url()),
                 {"--batch", "list.txt", "--download", "got", "--archive", "archive.txt"});
    ASSERT_TRUE(Eventually([&] {
      return FileExists(Got("Quick.mp3")) && HoldsPartialFile(dir.File("got"));
    })) << FolderNames(dir.File("got")).size();
    ::kill(static_cast<pid_t>(process.processId()), number);
    const Outcome outcome = FinishProgram(process);
    EXPECT_EQ(outcome.status, status) << outcome.err;
    EXPECT_EQ(outcome.err, "velmora: 1 downloaded, 0 skipped, 0 failed\n");
    EXPECT_EQ(FolderNames(dir.File("got")), std::vector<std::string>{"Quick.mp3"});
    EXPECT_EQ(ReadFile(dir.File("archive.txt")), "http://f.example/quick.mp3\n");
  }
}

// A run killed mid-download (SIGKILL: no handler, no clean-up) leaves its partial file and
// the state that names it; the next run of the same command goes on from the file's end with
// a range request guarded by If-Range, places the file byte for byte, writes no NAME.1.part,
// and empties the state.
TEST_F(BatchDownloadPagesTest, ARunKilledMidDownloadGoesOnFromItsPartialFileNextTime) {
  constexpr std::size_t kBytes = 1'000'000;
  constexpr std::size_t kFirstPart = 300'000;
  std::string body(kBytes, '\0');
  for (std::size_t i = 0; i < kBytes; ++i) body[i] = static_cast<char>('a' + i % 251);
  body = WithMp3Start(std::move(body));
  std::atomic<bool> released{false};
  std::mutex seenMutex;
  std::vector<std::pair<std::string, std::string>> songRanges;  // Range and If-Range asked
  LoopbackProxy files([&](const httplib::Request& request, httplib::Response& response) {
    if (!request.target.ends_with("/song.mp3")) {
      response.set_content("#EXTM3U\n#EXTINF:-1,Song\nhttp://f.example/song.mp3\n",
                           "audio/x-mpegurl");
      return;
    }
    const std::string range = request.get_header_value("Range");
    {
      std::lock_guard lock(seenMutex);
      songRanges.emplace_back(range, request.get_header_value("If-Range"));
    }
    response.set_header("ETag", "\"v7\"");
    if (!range.empty() && request.get_header_value("If-Range") == "\"v7\"") {
      response.set_content(body, "audio/mpeg");  // the server library sends the range asked
      return;
    }
    // The first part of the body, then nothing until the test lets go.
    response.set_content_provider(
        kBytes, "audio/mpeg", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset == 0) return sink.write(body.data(), kFirstPart);
          while (!released && files.WaitUnlessStopping(std::chrono::milliseconds(10))) {
          }
          return false;
        });
  });
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }
  } release{released};
  const std::string state = homeDir.File("state/velmora/batch-transfers.json");
  const std::string song = Got("Song.mp3");
  const std::string part = PartialFilePath(song, 0);
  const auto partSize = [&part] {
    std::error_code error;
    const auto size = fs::file_size(part, error);
    return error ? std::uintmax_t{0} : size;
  };
  const QStringList command{"--batch", "list.txt", "--download", "got"};

  QProcess killed;
  StartProgram(killed, dir.path(), QString::fromStdString(files.Url()), command);
  // The body has begun on disk and the state names its partial file.
  ASSERT_TRUE(Eventually([&] {
    return partSize() > 0 && FileExists(state) &&
           ReadFile(state).find("Song.mp3.part") != std::string::npos;
  })) << FolderNames(dir.File("got")).size();
  ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
  EXPECT_EQ(FinishProgram(killed).status, -1);
  released = true;
  ASSERT_EQ(FolderNames(dir.File("got")), std::vector<std::string>{"Song.mp3.part"});
  const std::uintmax_t kept = partSize();
  ASSERT_GT(kept, 0u);

  const Outcome again = RunThrough(QString::fromStdString(files.Url()), command);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "velmora: 1 downloaded, 0 skipped, 0 failed\n");
  EXPECT_EQ(FolderNames(dir.File("got")), std::vector<std::string>{"Song.mp3"});
  EXPECT_TRUE(ReadFile(song) == body) << "byte for byte";
  {
    std::lock_guard lock(seenMutex);
    ASSERT_EQ(songRanges.size(), 2u);
    EXPECT_EQ(songRanges[0].first, "") << "the first run asked for the whole file";
    EXPECT_EQ(songRanges[1].first, "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(songRanges[1].second, "\"v7\"");
  }
  EXPECT_FALSE(FileExists(state)) << "a run that ended leaves nothing to go on from";
}

// On a terminal the search and the downloads each show one line that changes in place, and
// --quiet shows nothing but errors.
TEST_F(BatchDownloadPagesTest, ProgressShowsOnATerminalUnlessQuiet) {
  Serve({{"One", "/one.mp3"}, {"Gone", "/missing.mp3"}});
  const std::pair<QStringList, std::vector<std::string>> cases[] = {
      {{},
       {"\rvelmora: searching 0/1 terms", "\rvelmora: searching 1/1 terms\r\n",
        "\rvelmora: downloading 2/2 files, ", "velmora: 1 downloaded, 0 skipped, 1 failed"}},
      {{"--quiet"}, {"velmora: cannot download http://f.example/missing.mp3"}},
  };
  for (const auto& [options, shown] : cases) {
    fs::remove_all(dir.File("got"));
    int terminal = -1;
    int side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    const Outcome outcome =
        RunThrough(QString::fromStdString(pages->Url()),
                   QStringList{"--batch", "list.txt", "--download", "got"} + options,
                   [side](QProcess& process) {
                     process.setChildProcessModifier([side] { dup2(side, STDERR_FILENO); });
                   });
    close(side);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    close(terminal);
    EXPECT_EQ(outcome.status, 1);
    for (const std::string& part : shown) EXPECT_NE(text.find(part), std::string::npos) << text;
    if (!options.isEmpty()) {
      EXPECT_EQ(text.find("searching"), std::string::npos) << text;
      EXPECT_EQ(text.find("downloaded"), std::string::npos) << text;
    }
  }
}

// A Jamendo engine of engines.json at the catalogue server's Jamendo host, the only engine
// on: its answers' last track may only be streamed, and its stream links end in
// "from=app-demo" as the service's name the asking application.
class StreamOnlyBatchTest : public BatchModeTest {
 protected:
  void SetUp() override {
    BatchModeTest::SetUp();
    WriteFile(dir.File("engines.json"), R"({"engines": [{"key": "jamendo", "label": "Jamendo",
      "url": "http://jamendo.example/v3.0/tracks/?client_id=demo&format=json&search={query}",
      "reader": "jamendo"}]})");
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = {false, false, false, false};
    WriteFile(ConfigPath(), FormatConfigText(values) + "(bool)jamendo=\"1\"\r\n");
  }
};

// "Band" finds one track, stream-only; "Test Artist" a downloadable one first. --download
// skips the stream-only one with a line of its own and fetches the other; the export, the
// text and the JSON lines give its link without the application's client id, and the JSON
// marks it.
TEST_F(StreamOnlyBatchTest, DownloadSkipsAStreamOnlyHitAndNoOutputCarriesTheClientId) {
  WriteFile(dir.File("list.txt"), "Band\r\nTest Artist\r\n");
  const Outcome json = Run({"--batch", "list.txt", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::size_t bandLine = json.out.find("\"title\":\"Band - Other Song\"");
  ASSERT_NE(bandLine, std::string::npos) << json.out;
  const std::string line = json.out.substr(bandLine, json.out.find('\n', bandLine) - bandLine);
  EXPECT_TRUE(line.ends_with(",\"engine\":\"jamendo\",\"stream_only\":true}")) << line;
  const std::size_t urlAt = line.find("\"url\":\"") + 7;
  const std::string link = line.substr(urlAt, line.find('"', urlAt) - urlAt);
  EXPECT_TRUE(link.starts_with("http://jamendo.example/stream/?trackid=")) << link;
  EXPECT_TRUE(link.ends_with("&format=mp31")) << link;
  EXPECT_EQ(json.out.find("from="), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("stream_only"), json.out.rfind("stream_only")) << "one hit only";

  const Outcome run = Run({"--batch", "list.txt", "--download", "got", "--export", "out.m3u"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "velmora: not downloading " + link + ": its artist allows no download\n")
      << run.err;
  EXPECT_TRUE(run.err.ends_with(" downloaded, 1 skipped, 0 failed\n")) << run.err;
  const std::vector<std::string> got = FolderNames(dir.File("got"));
  EXPECT_TRUE(std::find(got.begin(), got.end(), "Test Artist - Keeper.mp3") != got.end());
  EXPECT_TRUE(std::find(got.begin(), got.end(), "Band - Other Song.mp3") == got.end());
  EXPECT_NE(run.out.find("\tBand - Other Song\t" + link + "\n"), std::string::npos) << run.out;
  const std::string playlist = ReadFile(dir.File("out.m3u"));
  EXPECT_NE(playlist.find("\r\n" + link + "\r\n"), std::string::npos) << playlist;
  EXPECT_EQ((run.out + playlist).find("from="), std::string::npos) << run.out << playlist;
}

}  // namespace
}  // namespace velmora::testing
