// A digital library's search and item metadata: a search gives item identifiers only; each
// item's metadata lists its files by name (folders and blanks in them), format and length,
// and its download path serves them.
#include <charconv>
#include <cstdio>

#include "JsonText.h"
#include "Mp3Stream.h"
#include "ServiceAnswers.h"
#include "ServiceSongs.h"
#include "UrlText.h"

namespace velmora::catalogue {
namespace {

constexpr std::string_view kSearchPath = "/advancedsearch.php";
constexpr std::string_view kMetadataPrefix = "/metadata/";
constexpr std::string_view kDownloadPrefix = "/download/";
// The clauses a search of the engine ends with, the Live Music Archive's media type asked for
// beside audio or not; the catalogue holds audio alone.
constexpr std::string_view kAudioClauses[] = {" AND mediatype:(audio OR etree)",
                                              " AND mediatype:audio"};
constexpr std::int64_t kDefaultRows = 50;
constexpr std::int64_t kMaxRows = 10000;
constexpr std::int64_t kMaxPage = 1000000;

// A text shorter than the prefix is cut to its own length by substr and so compares unequal,
// without a size check.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Each song is an item of its own: its words, then its place in the catalogue counted from 1,
// which keeps two songs of the same words apart.
std::string Identifier(const Catalogue& catalogue, const Song& song) {
  return Slug(song.artist + " " + song.title) + "-" + std::to_string(catalogue.IndexOf(song) + 1);
}

// Reads the place from the digits after the last dash, then builds that song's identifier again
// and compares the whole. An identifier ending in "-12" leads to Songs()[11], but is accepted only
// if the words before the dash are that song's too. The comparison also refuses "-012", which
// parses as 12 but is not how Identifier writes it.
const Song* FindItem(const Catalogue& catalogue, std::string_view identifier) {
  const size_t dash = identifier.rfind('-');
  if (dash == std::string_view::npos) return nullptr;
  size_t place = 0;
  const char* end = identifier.data() + identifier.size();
  const auto [ptr, ec] = std::from_chars(identifier.data() + dash + 1, end, place);
  // Refuses no digits, a number too large for size_t, and anything after the digits. Zero must go
  // before the subtraction below, where it would wrap around to a huge index.
  if (ec != std::errc() || ptr != end || place == 0 || place > catalogue.Songs().size()) {
    return nullptr;
  }
  const Song& song = catalogue.Songs()[place - 1];
  return Identifier(catalogue, song) == identifier ? &song : nullptr;
}

// The song's file inside its item: a folder named after the artist, the title as the name.
std::string ItemFileName(const Song& song) {
  return song.artist + "/" + song.title + std::string(FileExtension(song));
}

// Used for the listing and for the download alike, so the listed name is one that AnswerDownload
// accepts.
std::string MetaFileName(const std::string& identifier) {
  return identifier + "_meta.xml";
}

// The service writes lengths as seconds with a fraction, or as a clock; both appear here,
// by the song's place. The fraction stays below a half, so either form reads as lengthSec.
std::string FileLength(int lengthSec, size_t index) {
  char text[32];
  // A song of 215 seconds at index 4 gives "215.28" (4 * 7 % 50 = 28), and at index 8 "215.06",
  // where the zero padding keeps the fraction from reading as .6. At the odd index 3 it is "3:35".
  if (index % 2 == 0) {
    std::snprintf(text, sizeof text, "%d.%02zu", lengthSec, index * 7 % 50);
  } else if (lengthSec >= 3600) {
    // Only songs of an hour or more get the hours part: 3725 seconds is "1:02:05".
    std::snprintf(text, sizeof text, "%d:%02d:%02d", lengthSec / 3600, lengthSec / 60 % 60,
                  lengthSec % 60);
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", lengthSec / 60, lengthSec % 60);
  }
  return text;
}

// The two MP3 names alternate with the song's index, so a client meets both in one catalogue. A
// type other than mp3 and ogg is "Unknown".
std::string FileFormat(const Song& song, size_t index) {
  const std::string type = FileType(song);
  if (type == "mp3") return index % 2 == 0 ? "VBR MP3" : "128Kbps MP3";
  if (type == "ogg") return "Ogg Vorbis";
  return "Unknown";
}

// Length, track and size are written as JSON strings, not numbers, so a reader has to parse them.
// The index must be the song's place in the catalogue, as it picks the forms of the length and the
// format.
std::string SongFileJson(const Song& song, size_t index) {
  return JsonObject()
      .Text("name", ItemFileName(song))
      .Text("source", "original")
      .Text("format", FileFormat(song, index))
      .Text("length", FileLength(song.lengthSec, index))
      .Text("title", song.title)
      .Text("creator", song.artist)
      .Text("track", "1")
      .Text("size", std::to_string(Mp3FileSize(song.lengthSec)))
      .Json();
}

// Artist and title are escaped because the catalogue lets "&" and "<" through in names, and either
// would break the XML.
std::string MetaXml(const std::string& identifier, const Song& song) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata>\n<identifier>" + identifier +
         "</identifier>\n<mediatype>audio</mediatype>\n<creator>" + EscapeHtml(song.artist) +
         "</creator>\n<title>" + EscapeHtml(song.title) + "</title>\n</metadata>\n";
}

std::string MetadataJson(const std::string& identifier, const Song& song, size_t index) {
  // The XML is made here only for its size. AnswerDownload makes it again with the same function
  // and arguments, so the listed size is the number of bytes served.
  const std::string meta = MetaXml(identifier, song);
  const std::string metaFile = JsonObject()
                                   .Text("name", MetaFileName(identifier))
                                   .Text("source", "metadata")
                                   .Text("format", "Metadata")
                                   .Text("size", std::to_string(meta.size()))
                                   .Json();
  const std::string metadata =
      JsonObject()
          .Text("identifier", identifier)
          .Text("mediatype", "audio")
          .Raw("collection", "[\"opensource_audio\"]")
          .Text("creator", song.artist)
          .Text("title", song.title)
          .Text("licenseurl", "https://creativecommons.org/licenses/by/4.0/")
          .Json();
  // The files_count of 2 is written by hand and must follow the number of entries in the files
  // array.
  return JsonObject()
      .Number("created", 1714564800)
      .Text("dir", "/items/" + identifier)
      .Raw("files", JsonArray({SongFileJson(song, index), metaFile}))
      .Number("files_count", 2)
      .Raw("metadata", metadata)
      .Text("server", kArchiveHost)
      .Raw("workable_servers", JsonArray({JsonQuote(kArchiveHost)}))
      .Json();
}

// One word of a grouped query as the service's syntax reads it: a quoted word (an operator
// word searched as a word) unquoted, every backslash escape its character.
std::string UnescapedWord(std::string_view word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    word = word.substr(1, word.size() - 2);
  }
  std::string text;
  for (std::size_t at = 0; at < word.size(); ++at) {
    if (word[at] == '\\' && at + 1 < word.size()) ++at;
    text += word[at];
  }
  return text;
}

// The words of "(w1 AND w2 ...)", as the engine groups a term, joined by blanks.
std::string GroupedWords(std::string_view group) {
  group = group.substr(1, group.size() - 2);
  std::string words;
  while (!group.empty()) {
    const size_t blank = group.find(' ');
    const std::string_view word = group.substr(0, blank);
    if (!word.empty() && word != "AND") {
      if (!words.empty()) words += ' ';
      words += UnescapedWord(word);
    }
    if (blank == std::string_view::npos) break;
    group.remove_prefix(blank + 1);
  }
  return words;
}

// The user's words: the query without the engine's media type clause, a grouped term read
// as the service's syntax reads it, any other query as its words are.
std::string SearchWords(std::string query) {
  for (const std::string_view clause : kAudioClauses) {
    if (query.size() >= clause.size() &&
        query.compare(query.size() - clause.size(), clause.size(), clause) == 0) {
      query.resize(query.size() - clause.size());
      break;
    }
  }
  if (query.size() >= 2 && query.front() == '(' && query.back() == ')') {
    return GroupedWords(query);
  }
  return query;
}

Reply AnswerSearch(const Catalogue& catalogue, const RequestTarget& target) {
  bool found = false;
  // The decoded query is kept whole, clause included, for the echo in the response header; only
  // the search itself uses the shortened one.
  const std::string query = DecodeQueryText(QueryValue(target.query, "q", found));
  const auto hits = catalogue.Find(SearchWords(query), false);
  const std::int64_t rows = QueryNumber(target.query, "rows", kDefaultRows, 0, kMaxRows);
  // Pages count from 1 and hits from 0, so page 3 with 50 rows starts at hit 100.
  const std::int64_t start = (QueryNumber(target.query, "page", 1, 1, kMaxPage) - 1) * rows;
  std::vector<std::string> docs;
  for (const Song* song :
       PageOf(hits, static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(rows))) {
    docs.push_back(JsonObject().Text("identifier", Identifier(catalogue, *song)).Json());
  }
  const std::string params = JsonObject()
                                 .Text("query", query)
                                 .Text("qin", query)
                                 .Text("fields", "identifier")
                                 .Text("wt", "json")
                                 .Text("rows", std::to_string(rows))
                                 .Number("start", start)
                                 .Json();
  const std::string response = JsonObject()
                                   .Number("numFound", static_cast<std::int64_t>(hits.size()))
                                   .Number("start", start)
                                   .Raw("docs", JsonArray(docs))
                                   .Json();
  return TextReply(
      200, kJsonType,
      JsonObject()
          .Raw("responseHeader",
               JsonObject().Number("status", 0).Number("QTime", 1).Raw("params", params).Json())
          .Raw("response", response)
          .Json());
}

Reply AnswerMetadata(const Catalogue& catalogue, std::string_view identifier) {
  // The lookup needs the decoded identifier, as it is compared with the one built from the
  // catalogue. An unknown item gets a 404 rather than an empty object.
  const Song* song = FindItem(catalogue, DecodePercent(identifier));
  if (song == nullptr) return NotFoundReply();
  const size_t index = catalogue.IndexOf(*song);
  return TextReply(200, kJsonType, MetadataJson(Identifier(catalogue, *song), *song, index));
}

// "ID/NAME", NAME with its segments percent-encoded.
Reply AnswerDownload(const Catalogue& catalogue, std::string_view rest) {
  // The first slash ends the identifier; later ones belong to the name, as the song's file lies in
  // a folder: "ID/Artist/Title.mp3". The split comes before decoding, so an encoded slash in the
  // identifier part cannot move it.
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return NotFoundReply();
  const Song* song = FindItem(catalogue, DecodePercent(rest.substr(0, slash)));
  if (song == nullptr) return NotFoundReply();
  const std::string name = DecodePercent(rest.substr(slash + 1));
  const std::string identifier = Identifier(catalogue, *song);
  // The name is compared as one decoded string, so an artist or title that holds a slash itself
  // still matches.
  if (name == ItemFileName(*song)) return SongFileReply(*song);
  if (name == MetaFileName(identifier)) {
    return TextReply(200, "text/xml; charset=utf-8", MetaXml(identifier, *song));
  }
  return NotFoundReply();
}

}  // namespace

Reply AnswerArchive(const Catalogue& catalogue, const RequestTarget& target) {
  // A local view of the path, cut step by step; the target stays as it was for AnswerSearch, which
  // reads its query. The search path must match exactly, a metadata path may have no further
  // slash, and a download path needs one.
  std::string_view path = target.path;
  if (path == kSearchPath) return AnswerSearch(catalogue, target);
  if (StartsWith(path, kMetadataPrefix)) {
    path.remove_prefix(kMetadataPrefix.size());
    return path.find('/') == std::string_view::npos ? AnswerMetadata(catalogue, path)
                                                    : NotFoundReply();
  }
  if (StartsWith(path, kDownloadPrefix)) {
    return AnswerDownload(catalogue, path.substr(kDownloadPrefix.size()));
  }
  return NotFoundReply();
}

}  // namespace velmora::catalogue
