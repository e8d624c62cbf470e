// The cost of choosing each term's best hit beside the search run that found the hits:
// 100,000 terms with 40 hits each, the run against the engine catalogue server (a process of
// its own, as the program's http_proxy, so its CPU time is not the run's), 16 workers, one
// engine, pages without delay. The catalogue holds 25 songs of 40 files each (the song, its
// live cuts, remixes, edits, karaoke and cover versions, previews, remasters, other
// artists' tributes), in an order of its own per song; a term names a song by its title, or
// by its artist and title. Figures: the run's CPU time (this process, every thread, from
// StartRun to its end) and ChooseBest's over the store the run filled (every term, one
// thread), medians of 3 interleaved rounds; the ratio's bound is 5 %.
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "Catalogue.h"
#include "CatalogueServerProcess.h"
#include "config/Settings.h"
#include "engines/EngineIndex.h"
#include "search/BestHit.h"
#include "search/SearchSession.h"

namespace {

constexpr int kTerms = 100000;
constexpr int kRounds = 3;
constexpr double kBound = 0.05;

struct Variant {
  const char* artist;  // "{A}" is the song's artist
  const char* title;   // "{T}" is the song's title, "{A}" its artist
  int lengthSec;
};

// The 40 files a song has in the catalogue.
constexpr Variant kVariants[] = {
    {"{A}", "{T}", 245},
    {"{A}", "{T} (Live at the Roundhouse)", 262},
    {"{A}", "{T} (Club Remix)", 331},
    {"{A}", "{T} (Radio Edit)", 201},
    {"{A}", "{T} (Karaoke Version)", 244},
    {"{A}", "{T} [Instrumental]", 243},
    {"{A}", "{T} (Acoustic)", 231},
    {"{A}", "{T} (Original Mix)", 402},
    {"{A}", "{T} (2011 Remaster)", 246},
    {"{A}", "{T} (Preview)", 30},
    {"{A}", "{T} - Intro Cut", 29},
    {"{A}", "{T} (Extended Mix)", 498},
    {"{A}", "{T} (Demo 1998)", 239},
    {"{A}", "{T} - Album Version", 247},
    {"{A}", "{T} (Unplugged)", 250},
    {"{A}", "{T} (Reprise)", 120},
    {"{A}", "{T} Ringtone", 25},
    {"{A}", "{T} (Sample)", 15},
    {"{A}", "{T} (Single Version)", 240},
    {"{A}", "{T} (Live) [Remastered]", 270},
    {"{A} Tribute Band", "{T} (Tribute)", 245},
    {"Karaoke Kings", "{T} (in the style of {A})", 245},
    {"The Cover Club", "{T} ({A} cover)", 250},
    {"Party Mix Crew", "{T} ({A} Dance Mix)", 300},
    {"{A}", "{T} (Remastered Version)", 245},
    {"{A}", "{T} (Snippet)", 20},
    {"{A}", "{T} (Instrumental Version)", 245},
    {"{A}", "{T} (Live in Oslo)", 280},
    {"{A}", "{T} (Alternate Take)", 250},
    {"{A}", "{T} (2005 Mono)", 244},
    {"Various Artists", "{A} - {T}", 245},
    {"{A}", "{T} (feat. Nadia Okonkwo-Reyes)", 245},
    {"{A}", "{T} (Acoustic Live)", 230},
    {"{A}", "{T} (Edit)", 190},
    {"{A}", "{T} (Mix)", 190},
    {"{A}", "{T} (Ringtone Edit)", 28},
    {"{A}", "{T} (Version 2)", 245},
    {"{A}", "{T} (Original Version)", 245},
    {"{A}", "{T} (Cover Demo)", 200},
    {"{A}", "{T} (Deluxe)", 245},
};
static_assert(std::size(kVariants) == 40);

struct Song {
  const char* artist;
  const char* title;
};

// Each title's words occur in no other song's files, so a term finds its own 40 files.
constexpr Song kSongs[] = {
    {"Marlow Vance", "Harbour Lights"},
    {"Marlow Vance", "Salt & Ember"},
    {"The Quiet Orchards", "Paper Lanterns"},
    {"The Quiet Orchards", "Winter Quince"},
    {"Ylva Brennh\xC3\xB8lt", "S\xC3\xB8ndag i Regnet"},
    {"Ylva Brennh\xC3\xB8lt", "Fjordlys"},
    {"Copperline & Sons", "Rust & Rivets"},
    {"Copperline & Sons", "Sawmill Blues"},
    {"Nadia Okonkwo-Reyes", "Caf\xC3\xA9 M\xC3\xA9lancolie"},
    {"Nadia Okonkwo-Reyes", "Lagos to Lisbon"},
    {"Static Bloom", "Signal/Noise"},
    {"Static Bloom", "Carrier Wavefront"},
    {"Ferro Lune", "Moth Flame"},
    {"Ferro Lune", "Iron Moonrise"},
    {"Hollis Dwyer", "Gravel Road Prayer"},
    {"Hollis Dwyer", "Ain't No River Wide"},
    {"Juniper Wakes", "Glasshouse Summer"},
    {"Juniper Wakes", "Velvet Abacus"},
    {"Orla Finnegan", "Kite Over Dublin"},
    {"Orla Finnegan", "Tidewater Psalm"},
    {"Brass Menagerie", "Elephant Waltz"},
    {"Brass Menagerie", "Tuba Zephyr"},
    {"Kestrel Park", "Hawk Quarry"},
    {"Kestrel Park", "Lantern Jackal"},
    {"Dima Sorokin", "Bolshoi Yo-Yo"},
};
constexpr int kSongCount = static_cast<int>(std::size(kSongs));

std::string Filled(std::string pattern, const Song& song) {
  for (const auto& [mark, value] : {std::pair{"{A}", song.artist}, {"{T}", song.title}}) {
    for (std::size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark)) {
      pattern.replace(at, 3, value);
    }
  }
  return pattern;
}

// The catalogue file, in a directory of its own; each song's files start at a place of their
// own among its variants, so the song itself is not always first.
std::string WriteCatalogue() {
  char dir[] = "/tmp/velmora-best-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const std::string path = std::string(dir) + "/catalogue.tsv";
  std::ofstream file(path, std::ios::binary);
  for (int s = 0; s < kSongCount; ++s) {
    for (std::size_t v = 0; v < std::size(kVariants); ++v) {
      const Variant& variant = kVariants[(v + static_cast<std::size_t>(s) * 7) % 40];
      file << Filled(variant.artist, kSongs[s]) << '\t' << Filled(variant.title, kSongs[s]) << '\t'
           << variant.lengthSec << "\t.mp3\n";
    }
  }
  return path;
}

// Odd songs are named by their title alone, the others by artist and title.
std::vector<std::string> Terms() {
  std::vector<std::string> terms;
  for (int i = 0; i < kTerms; ++i) {
    const Song& song = kSongs[i % kSongCount];
    terms.push_back(i % 2 == 1 ? std::string(song.title)
                               : std::string(song.artist) + " " + song.title);
  }
  return terms;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Searches the terms as the batch mode does; returns the run's CPU time in seconds.
double RunSearch(velmora::SearchSession& session, const std::vector<std::string>& terms) {
  std::string list;
  for (const std::string& term : terms) list += term + "\r\n";
  session.SetListText(std::move(list));
  session.RebuildTerms(session.ListText());
  velmora::SettingsValues settings = velmora::SettingsValues::FirstRunDefaults();
  settings.engineEnabled = {false, false, false, false};
  settings.engineEnabled.Set(velmora::TrackIndex, true);
  settings.maxSearches = 16;
  settings.minSongLength = 0;
  settings.maxSongLength = velmora::catalogue::kMaxSongLengthSec + 1;
  const double start = CpuSeconds();
  session.StartRun(velmora::RunSettingsOf(settings));
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
  const double cpu = CpuSeconds() - start;
  const velmora::RequestCounts counts = session.Requests();
  if (counts.failed > 0) std::fprintf(stderr, "failed requests: %s\n", counts.firstFailure.c_str());
  return cpu;
}

struct Chosen {
  long hits = 0;
  long bests = 0;
  long onlyVersions = 0;
  double cpu = 0;
};

Chosen ChooseEveryBest(const velmora::ResultStore& store) {
  Chosen chosen;
  const double start = CpuSeconds();
  const std::vector<velmora::BestChoice> choices = velmora::ChooseBestOfEachTerm(store);
  chosen.cpu = CpuSeconds() - start;
  for (int term = 0; term < store.TermCount(); ++term) {
    chosen.hits += static_cast<long>(store.HitCount(term));
    const velmora::BestChoice& choice = choices[static_cast<std::size_t>(term)];
    chosen.bests += choice.best ? 1 : 0;
    chosen.onlyVersions += choice.miss == velmora::BestMiss::OnlyVersions ? 1 : 0;
  }
  return chosen;
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  velmora::catalogue::ServerOptions options;
  options.cataloguePath = WriteCatalogue();
  const auto server =
      velmora::bench::StartProxyServer<velmora::catalogue::CatalogueServerProcess>(options);
  const std::vector<std::string> terms = Terms();
  std::vector<double> runs, chooses;
  Chosen last;
  for (int round = 0; round < kRounds; ++round) {
    velmora::SearchSession session;
    runs.push_back(RunSearch(session, terms));
    last = ChooseEveryBest(session.Store());
    chooses.push_back(last.cpu);
  }
  std::printf("100,000 terms x 40 hits, 1 engine, 16 workers, no delay:\n");
  std::printf("  hits %ld, terms with a best %ld, without (only versions) %ld\n", last.hits,
              last.bests, last.onlyVersions);
  const double ratio = Median(chooses) / Median(runs);
  const bool pass = ratio <= kBound && last.hits == 40L * kTerms;
  std::printf(
      "  run CPU %.3f s, choosing the best of each term %.3f s (%.0f ns a hit): ratio %.2f %% "
      "(bound 5 %%) %s\n",
      Median(runs), Median(chooses), Median(chooses) * 1e9 / static_cast<double>(last.hits),
      ratio * 100, pass ? "PASS" : "FAIL");
  std::remove(options.cataloguePath.c_str());
  rmdir(options.cataloguePath.substr(0, options.cataloguePath.rfind('/')).c_str());
  return pass ? 0 : 1;
}
