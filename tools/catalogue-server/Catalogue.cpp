/*
 * Reads the song list from tab-separated text, checks it strictly and answers searches and file
 * lookups from memory. Load reads the whole file and hands it to Parse, which takes it line by
 * line and stops at the first bad one. Songs are kept in a vector in file order, with a map from
 * decoded file path to vector index beside it. Find scans the vector, while FindFile goes through
 * the map. Both return pointers into the vector, which are good only as long as the catalogue
 * lives unchanged.
 */
#include "Catalogue.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "EnginePages.h"
#include "UrlText.h"

namespace velmora::catalogue {
namespace {

// Empty fields are kept, so n tabs always give n + 1 fields and a missing value is reported by its
// own check. The views point into line and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// A name may hold no control byte, and no "http": the page parsers would take it for the
// start of a link.
std::string CheckName(std::string_view what, std::string_view name) {
  if (name.empty()) return std::string(what) + " is empty";
  for (const char c : name) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would count as control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::string(what) + " holds a control character";
  }
  if (LowerAscii(name).find("http") != std::string::npos) {
    return std::string(what) + " holds \"http\"";
  }
  return {};
}

bool IsAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ".ext" of letters and digits, optionally followed by "?" and a query of letters, digits
// and "=&_.-". Nothing that ends a link in one of the page formats (quote, apostrophe,
// blank, "#") can appear.
std::string CheckEnding(std::string_view ending) {
  const size_t query = ending.find('?');
  // Without a "?" query is npos, and substr then takes the whole ending. ".mp3?dl=1" is checked as
  // ".mp3" and "dl=1"; ".mp3?" passes too, with an empty query.
  const std::string_view ext = ending.substr(0, query);
  bool valid = ext.size() >= 2 && ext.front() == '.';
  for (size_t i = 1; valid && i < ext.size(); ++i) valid = IsAlnum(ext[i]);
  if (valid && query != std::string_view::npos) {
    for (const char c : ending.substr(query + 1)) {
      valid = valid && (IsAlnum(c) || std::string_view("=&_.-").find(c) != std::string_view::npos);
    }
  }
  if (!valid)
    return "the link ending \"" + std::string(ending) + "\" is not \".ext\" or \".ext?query\"";
  return {};
}

std::string ParseLength(std::string_view text, int& lengthSec) {
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, lengthSec);
  // Comparing ptr with end refuses "215s", which from_chars would read as 215. It takes no leading
  // blank or plus sign either.
  if (text.empty() || ec != std::errc() || ptr != end || lengthSec < 1 ||
      lengthSec > kMaxSongLengthSec) {
    return "the length \"" + std::string(text) + "\" is not a number of seconds from 1 to " +
           std::to_string(kMaxSongLengthSec);
  }
  return {};
}

std::string ParseSong(std::string_view line, Song& song) {
  const auto fields = SplitFields(line);
  if (fields.size() != 4) {
    return "expected 4 tab-separated fields (artist, title, seconds, link ending), found " +
           std::to_string(fields.size());
  }
  song.artist = fields[0];
  song.title = fields[1];
  song.ending = fields[3];
  // All four checks run while the list is built, and ParseLength fills in lengthSec there. The
  // loop then reports the first problem in that order.
  for (std::string problem :
       {CheckName("the artist", song.artist), CheckName("the title", song.title),
        CheckEnding(song.ending), ParseLength(fields[2], song.lengthSec)}) {
    if (!problem.empty()) return problem;
  }
  return {};
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream stream{std::string(text)};
  for (std::string word; stream >> word;) words.push_back(LowerAscii(word));
  return words;
}

// Words match anywhere and in any order: "harb red" finds "red harbour". With no words the answer
// is true, so Find has to turn away an empty query itself.
bool HoldsEveryWord(const std::string& haystack, const std::vector<std::string>& words) {
  for (const auto& word : words) {
    if (haystack.find(word) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

bool Catalogue::Load(const std::string& path, Catalogue& out, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be opened";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (!Parse(text.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool Catalogue::Parse(std::string_view text, Catalogue& out, std::string& error) {
  // Songs gather in a local catalogue that replaces out only at the end, so a failed parse leaves
  // out untouched.
  Catalogue parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines and "#" lines are skipped after the count went up, so an error names the line as
    // an editor shows it.
    if (line.empty() || line.front() == '#') continue;
    Song song;
    std::string problem = ParseSong(line, song);
    if (problem.empty() &&
        !parsed.byFilePath_.emplace(DecodePercent(SongFilePath(song)), parsed.songs_.size())
             .second) {
      problem = "a song of the same artist, title and file type is listed before";
    }
    if (!problem.empty()) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
    parsed.songs_.push_back(std::move(song));
  }
  out = std::move(parsed);
  return true;
}

std::vector<const Song*> Catalogue::Find(std::string_view query, bool artistOnly) const {
  const auto words = SplitWords(query);
  std::vector<const Song*> hits;
  if (words.empty()) return hits;
  for (const auto& song : songs_) {
    const std::string haystack =
        LowerAscii(artistOnly ? song.artist : song.artist + " " + song.title);
    if (HoldsEveryWord(haystack, words)) hits.push_back(&song);
  }
  return hits;
}

const Song* Catalogue::FindFile(std::string_view path) const {
  const auto it = byFilePath_.find(std::string(path));
  return it == byFilePath_.end() ? nullptr : &songs_[it->second];
}

}  // namespace velmora::catalogue
