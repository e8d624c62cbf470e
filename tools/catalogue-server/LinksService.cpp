// A plain web page that lists audio files as links, written as pages in the wild are: links
// absolute and relative, titles with entities, markup and stray white space, and beside them
// links that lead to no audio file (an ".mp3" only in a query, in a data-href attribute, in a
// javascript: link) and a text file.
#include "EnginePages.h"
#include "ServiceAnswers.h"
#include "ServiceSongs.h"
#include "UrlText.h"

namespace velmora::catalogue {
namespace {

constexpr std::string_view kSearchPath = "/search";
constexpr std::string_view kFilesPrefix = "/files/";
constexpr std::string_view kSongsPrefix = "/songs/";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The n-th song's link takes one of three forms in turn: the file host's URL, then links
// relative to this page (http://links.example/search) that this host serves.
std::string SongHref(const Song& song, size_t n) {
  switch (n % 3) {
    case 0:
      return SongFileUrl(song);
    case 1:
      return std::string(kFilesPrefix) + SongFilePiece(song);
    default:
      return ".." + std::string(kSongsPrefix) + SongFilePiece(song);
  }
}

// Whichever form, the text reads "Artist - Title" once its white space is collapsed.
std::string SongText(const Song& song, size_t n) {
  const std::string artist = EscapeHtml(song.artist);
  const std::string title = EscapeHtml(song.title);
  switch (n % 3) {
    case 0:
      return "\n      " + artist + " -\n      " + title + "\n    ";
    case 1:
      return "<span class=\"artist\">" + artist + "</span>  -  <b>" + title + "</b>";
    default:
      return "  " + artist + "\t-\t" + title + " ";
  }
}

std::string SongItem(const Song& song, size_t n) {
  return "  <li><a href=\"" + EscapeHtml(SongHref(song, n)) + "\">" + SongText(song, n) +
         "</a> <small>(" + PlayTime(song.lengthSec) + ")</small></li>\n";
}

// Links every page carries that lead to no audio file.
constexpr char kOtherLinks[] =
    "<h2>More</h2>\n<ul class=\"more\">\n"
    "  <li><a href=\"/play?file=preview.mp3\">Play the preview here</a></li>\n"
    "  <li><a href=\"#top\" data-href=\"/files/preview.mp3\">Preview (needs scripts)</a></li>\n"
    "  <li><a href=\"javascript:void(0)//preview.mp3\">Play all</a></li>\n"
    "  <li><a href=\"/files/notes.txt\">Notes on these files</a></li>\n"
    "</ul>\n";

std::string LinksPage(std::string_view query, const std::vector<const Song*>& hits) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Songs for "
      "&quot;" +
      EscapeHtml(query) +
      "&quot;</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n</head>\n"
      "<body id=\"top\">\n<p><a href=\"/\">Free songs</a></p>\n<h1>Songs for &quot;" +
      EscapeHtml(query) + "&quot;</h1>\n";
  if (hits.empty()) {
    page += "<p>No songs found.</p>\n";
  } else {
    page += "<ul class=\"songs\">\n";
    for (size_t n = 0; n < hits.size(); ++n) page += SongItem(*hits[n], n);
    page += "</ul>\n";
  }
  return page + kOtherLinks + "</body>\n</html>\n";
}

// "/files/NAME" and "/songs/NAME" name the file host's "/songs/NAME".
Reply AnswerFile(const Catalogue& catalogue, std::string_view name) {
  const Song* song = catalogue.FindFile(std::string(kSongsPrefix) + DecodePercent(name));
  return song == nullptr ? NotFoundReply() : SongFileReply(*song);
}

}  // namespace

Reply AnswerLinks(const Catalogue& catalogue, const RequestTarget& target) {
  const std::string_view path = target.path;
  if (path == kSearchPath) {
    bool found = false;
    const std::string query = DecodeQueryText(QueryValue(target.query, "q", found));
    return TextReply(200, kHtmlType, LinksPage(query, catalogue.Find(query, false)));
  }
  for (const std::string_view prefix : {kFilesPrefix, kSongsPrefix}) {
    if (StartsWith(path, prefix)) return AnswerFile(catalogue, path.substr(prefix.size()));
  }
  return NotFoundReply();
}

}  // namespace velmora::catalogue
