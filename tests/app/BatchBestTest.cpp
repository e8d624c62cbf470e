// The batch mode's --best and --wanted, run as the real program against a catalogue server of
// the test's own: each term's song among decoys of every kind, and the terms left wanted.
#include <algorithm>
#include <filesystem>

#include "BatchProgram.h"
#include "EnginePages.h"
#include "config/ConfigFile.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// The catalogue: for each term, its decoys before its song, so a choice of the first hit found
// would be wrong. The server finds a song when every word of the term occurs in "artist title",
// so a wrong artist or a partial title comes back only where the term's words are parts of
// longer ones, as they do from real services.
constexpr char kCatalogue[] =
    // "Mira Holt Night Train": one decoy for each version word, a wrong artist, a partial
    // title, a preview shorter than a song (the song's own words, and the first of them).
    "Mira Holt\tNight Train (Live)\t260\t.mp3\n"
    "Mira Holt\tNight Train (Remix)\t300\t.mp3\n"
    "Mira Holt\tNight Train (Club Mix)\t310\t.mp3\n"
    "Mira Holt\tNight Train (Radio Edit)\t200\t.mp3\n"
    "Mira Holt\tNight Train (Karaoke)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Instrumental)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Cover)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Acoustic)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Unplugged)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Demo)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Preview)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Sample)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Snippet)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Ringtone)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Extended)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Reprise)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Piano Version)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Tribute)\t240\t.mp3\n"
    "Mira Holt\tNight Train (Live Acoustic)\t270\t.mp3\n"
    "Miranda Holtz\tNight Train\t230\t.mp3\n"
    "Mira Holt\tMidnight Trainyard\t200\t.mp3\n"
    "Mira Holt\tNight Train\t30\t.MP3\n"
    "Mira Holt\tNight Train\t240\t.mp3\n"
    // A remaster and an "original mix" are the song.
    "Mira Holt\tBlue Hour (Live)\t250\t.mp3\n"
    "Mira Holt\tBlue Hour (2011 Remaster)\t251\t.mp3\n"
    "Mira Holt\tPaper Moon (Extended Mix)\t400\t.mp3\n"
    "Mira Holt\tPaper Moon (Original Mix)\t330\t.mp3\n"
    // Diacritics as a Mac names its files, a letter and then its combining mark: "Café Rosé".
    "Mira Holt\tCafe\xCC\x81 Rose\xCC\x81 (Acoustic)\t200\t.mp3\n"
    "Mira Holt\tCafe\xCC\x81 Rose\xCC\x81\t200\t.mp3\n"
    // "&" is "and".
    "Lysander Pike\tSalt & Ember\t210\t.mp3\n"
    // Versions and a preview alone: no best.
    "Mira Holt\tGlass Garden (Demo)\t200\t.mp3\n"
    "Mira Holt\tGlass Garden\t40\t.mp3\n";

// The list, CR LF as Windows writes it, and in Windows-1252: its last term has the byte 0xE9.
// Its last three terms have no best: only versions, a typing error that leaves no hit with
// every word, and no hit at all.
constexpr char kList[] =
    "Mira Holt Night Train\r\n"
    "Mira Holt Night Train Live\r\n"
    "Mira Holt Blue Hour\r\n"
    "Mira Holt Paper Moon\r\n"
    "Mira Holt Cafe Rose\r\n"
    "Lysander Pike Salt and Ember\r\n"
    "Mira Holt Glass Garden\r\n"
    "Mira Holt Night Trai\r\n"
    "Mira Holt Caf\xE9 Noir\r\n";

// The best file of each of the first six terms, in list order.
const std::vector<std::string> kBestFiles = {
    "Mira Holt - Night Train.mp3",
    "Mira Holt - Night Train (Live).mp3",
    "Mira Holt - Blue Hour (2011 Remaster).mp3",
    "Mira Holt - Paper Moon (Original Mix).mp3",
    "Mira Holt - Cafe\xCC\x81 Rose\xCC\x81.mp3",
    "Lysander Pike - Salt & Ember.mp3",
};

std::string SongLink(const std::string& percentEncodedName) {
  return std::string("http://") + catalogue::kFileHost + "/songs/" + percentEncodedName;
}

// The tree --best prints: every term with its label, and under it its best hit alone.
const std::string kBestTree =
    "Mira Holt Night Train (23/23)\n"
    "\t240\tMira Holt - Night Train.mp3\t" +
    SongLink("Mira%20Holt%20-%20Night%20Train.mp3") +
    "\n"
    "Mira Holt Night Train Live (2/2)\n"
    "\t260\tMira Holt - Night Train (Live).mp3\t" +
    SongLink("Mira%20Holt%20-%20Night%20Train%20%28Live%29.mp3") +
    "\n"
    "Mira Holt Blue Hour (2/2)\n"
    "\t251\tMira Holt - Blue Hour (2011 Remaster).mp3\t" +
    SongLink("Mira%20Holt%20-%20Blue%20Hour%20%282011%20Remaster%29.mp3") +
    "\n"
    "Mira Holt Paper Moon (2/2)\n"
    "\t330\tMira Holt - Paper Moon (Original Mix).mp3\t" +
    SongLink("Mira%20Holt%20-%20Paper%20Moon%20%28Original%20Mix%29.mp3") +
    "\n"
    "Mira Holt Cafe Rose (2/2)\n"
    "\t200\tMira Holt - Cafe\xCC\x81 Rose\xCC\x81.mp3\t" +
    SongLink("Mira%20Holt%20-%20Cafe%CC%81%20Rose%CC%81.mp3") +
    "\n"
    "Lysander Pike Salt and Ember (1/1)\n"
    "\t210\tLysander Pike - Salt & Ember.mp3\t" +
    SongLink("Lysander%20Pike%20-%20Salt%20%26%20Ember.mp3") +
    "\n"
    "Mira Holt Glass Garden (2/2)\n"
    "Mira Holt Night Trai (23/23)\n"
    "Mira Holt Caf\xE9 Noir (0/0)\n";

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of text that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.starts_with(prefix)) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class BatchBestTest : public BatchModeTest {
 protected:
  void SetUp() override {
    BatchModeTest::SetUp();
    WriteFile(dir.File("catalogue.tsv"), kCatalogue);
    RestartServer({});
    // One engine, so each hit is found once; no length limits of the settings, so the
    // previews reach the choice and only its own rule keeps them out.
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = {true, false, false, false};
    values.minSongLength = 1;
    values.maxSongLength = 5999;
    WriteConfig(values);
    WriteFile(dir.File("list.txt"), kList);
  }
};

// Every output holds at most one hit per term, its best; a term without one keeps its line.
// The terms without a best are counted, and the run still succeeds.
TEST_F(BatchBestTest, BestKeepsEachTermsBestHitAloneInTheTreeTheJsonAndTheExport) {
  const Outcome text = Run({"--batch", "list.txt", "--best", "--export", "best.m3u"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, kBestTree);
  EXPECT_EQ(text.err, "velmora: 3 still wanted\n");
  const std::vector<std::string> urls = LinesStartingWith(text.out, "\t");
  std::string playlist = "#EXTM3U\r\n";
  for (const std::string& line : urls) {
    const std::size_t title = line.find('\t', 1) + 1;
    const std::size_t url = line.find('\t', title) + 1;
    playlist += "#EXTINF:" + line.substr(1, title - 2) + "," + line.substr(title, url - 1 - title) +
                "\r\n" + line.substr(url) + "\r\n";
  }
  EXPECT_EQ(ReadFile(dir.File("best.m3u")), playlist);

  const Outcome json = Run({"--batch", "list.txt", "--json", "--best", "--quiet"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, "") << "--quiet leaves out the summary";
  EXPECT_EQ(LinesStartingWith(json.out, "{").size(), 9 + kBestFiles.size());
  EXPECT_NE(json.out.find("{\"term\":\"Mira Holt Night Train\",\"found\":23,\"accepted\":23}\n"
                          "{\"term\":\"Mira Holt Night Train\",\"title\":\"Mira Holt - Night "
                          "Train.mp3\",\"length\":240,"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"term\":\"Mira Holt Glass Garden\",\"found\":2,\"accepted\":2}\n"
                          "{\"term\":\"Mira Holt Night Trai\",\"found\":23,\"accepted\":23}\n"),
            std::string::npos)
      << json.out;
}

// --wanted without --best: the output is every hit, as without it, and the file holds the
// terms without a best, each as the list has it (its Windows-1252 byte), ended by CR LF.
TEST_F(BatchBestTest, WantedWithoutBestWritesTheTermsWithoutABestInTheListsOwnBytes) {
  const Outcome plain = Run({"--batch", "list.txt"});
  EXPECT_EQ(plain.err, "") << "without --best or --wanted, no line of its own";
  const Outcome wanted = Run({"--batch", "list.txt", "--wanted", "rest.txt"});
  EXPECT_EQ(wanted.status, 0) << wanted.err;
  EXPECT_EQ(wanted.out, plain.out);
  EXPECT_EQ(wanted.err, "velmora: 3 still wanted\n");
  EXPECT_EQ(ReadFile(dir.File("rest.txt")),
            "Mira Holt Glass Garden\r\nMira Holt Night Trai\r\nMira Holt Caf\xE9 Noir\r\n");
}

// --best --download fetches the best files alone; a term counts as done once a file of one of
// its hits is in the folder, so the misspelt term, whose hits hold the first term's song, is
// done once that song arrives. A second run of the same command fetches nothing and names the
// same terms; a third, once the files have been moved away, goes by the archive.
TEST_F(BatchBestTest, DownloadsTheBestFilesAndASecondRunFetchesNothingNew) {
  const QStringList command = {"--batch",    "list.txt", "--best",    "--wanted", "rest.txt",
                               "--download", "got",      "--archive", "done.txt"};
  const std::string rest = "Mira Holt Glass Garden\r\nMira Holt Caf\xE9 Noir\r\n";
  const Outcome first = Run(command);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, kBestTree);
  EXPECT_EQ(first.err, "velmora: 6 downloaded, 0 skipped, 0 failed, 2 still wanted\n");
  EXPECT_EQ(FolderNames(dir.File("got")), Sorted(kBestFiles));
  EXPECT_EQ(ReadFile(dir.File("rest.txt")), rest);
  const std::string archive = ReadFile(dir.File("done.txt"));
  EXPECT_EQ(LinesStartingWith(archive, "http://").size(), kBestFiles.size());

  const Outcome second = Run(command);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "velmora: 0 downloaded, 6 skipped, 0 failed, 2 still wanted\n");
  EXPECT_EQ(FolderNames(dir.File("got")), Sorted(kBestFiles));
  EXPECT_EQ(ReadFile(dir.File("rest.txt")), rest);
  EXPECT_EQ(ReadFile(dir.File("done.txt")), archive);

  fs::rename(dir.File("got"), dir.File("sorted"));
  const Outcome third = Run(command);
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.err, "velmora: 0 downloaded, 6 skipped, 0 failed, 2 still wanted\n");
  EXPECT_EQ(FolderNames(dir.File("got")), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(dir.File("rest.txt")), rest);
}

// Without --best every hit is downloaded, so a term without a best whose hits arrived is
// done as well: only the term none of whose hits could be downloaded stays wanted, the same
// on the second run, which fetches nothing.
TEST_F(BatchBestTest, WantedWithDownloadsOfEveryHitLeavesTheTermsWithoutAFile) {
  const QStringList command = {"--batch", "list.txt", "--wanted", "rest.txt", "--download", "got"};
  const Outcome first = Run(command);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "velmora: 32 downloaded, 0 skipped, 0 failed, 1 still wanted\n");
  EXPECT_EQ(ReadFile(dir.File("rest.txt")), "Mira Holt Caf\xE9 Noir\r\n");
  const Outcome second = Run(command);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "velmora: 0 downloaded, 32 skipped, 0 failed, 1 still wanted\n");
  EXPECT_EQ(ReadFile(dir.File("rest.txt")), "Mira Holt Caf\xE9 Noir\r\n");
}

// What the user has decides: a term without a best is done when a file of one of its hits is
// there already (one the user chose by hand), and a term whose best could not be downloaded
// stays wanted, so the failure is not dropped from the list.
TEST_F(BatchBestTest, AFileThereMakesATermDoneAndAFailedBestLeavesItWanted) {
  catalogue::ServerOptions options;
  options.statusRules = {{404, "/songs/Mira%20Holt%20-%20Blue%20Hour"}};
  RestartServer(options);
  fs::create_directory(dir.File("got"));
  WriteFile(dir.File("got/Mira Holt - Glass Garden (Demo).mp3"), "chosen by hand");

  const Outcome outcome =
      Run({"--batch", "list.txt", "--best", "--wanted", "rest.txt", "--download", "got"});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.err, "velmora: cannot download " +
                             SongLink("Mira%20Holt%20-%20Blue%20Hour%20%282011%20Remaster%29.mp3") +
                             ": HTTP 404 Not Found\n"
                             "velmora: 5 downloaded, 0 skipped, 1 failed, 2 still wanted\n");
  EXPECT_EQ(ReadFile(dir.File("rest.txt")), "Mira Holt Blue Hour\r\nMira Holt Caf\xE9 Noir\r\n");
  EXPECT_EQ(ReadFile(dir.File("got/Mira Holt - Glass Garden (Demo).mp3")), "chosen by hand");
}

// A --wanted file that cannot be written ends the run with status 1 and the reason; the
// outputs before it are whole.
TEST_F(BatchBestTest, AWantedFileThatCannotBeWrittenEndsWithStatusOne) {
  fs::create_directory(dir.File("rest"));
  const Outcome outcome = Run({"--batch", "list.txt", "--best", "--wanted", "rest"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, kBestTree);
  EXPECT_EQ(outcome.err,
            "velmora: cannot write the terms still wanted \"rest\": Is a directory\n"
            "velmora: 3 still wanted\n");
}

// The usage lines name both options; each is taken once, and --wanted needs its file.
TEST_F(BatchBestTest, TheUsageLinesNameBothOptions) {
  const std::pair<QStringList, std::string> cases[] = {
      {{"--batch", "list.txt", "--best", "--best"}, "velmora: --best is given twice\n"},
      {{"--batch", "list.txt", "--wanted"}, "velmora: --wanted needs a value\n"},
  };
  for (const auto& [arguments, problem] : cases) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.err.starts_with(problem)) << outcome.err;
    EXPECT_NE(outcome.err.find("velmora: usage: velmora --batch LIST [--export FILE] [--json] "
                               "[--quiet] [--config DIR] [--best] [--wanted FILE] [--download DIR "
                               "[--overwrite] [--archive FILE] [--name-template T] "
                               "[--tags | --no-tags]]\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
}  // namespace velmora::testing
