#include <charconv>
#include <cstddef>
#include <cstdint>

#include "engines/AsciiText.h"
#include "engines/HtmlText.h"
#include "engines/JsonFields.h"
#include "engines/ServiceLengths.h"
#include "engines/ServiceReaders.h"
#include "engines/UrlTemplate.h"

namespace velmora {
namespace {

// Each identifier costs one more request, so a search answer names at most this many items.
constexpr std::size_t kMaxArchiveItems = 10;

bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle) {
  for (std::size_t at = 0; at + lowerNeedle.size() <= text.size(); ++at) {
    if (StartsWithNoCase(text.substr(at), lowerNeedle)) return true;
  }
  return false;
}

// A file's length: seconds as a JSON number or as a clock text.
int ArchiveLength(const simdjson::dom::object& file) {
  simdjson::dom::element length;
  if (file.at_key("length").get(length) != simdjson::SUCCESS) return kUnknownLength;
  double seconds = 0;
  if (length.get(seconds) == simdjson::SUCCESS) return RoundedSeconds(seconds);
  std::string_view text;
  if (length.get(text) == simdjson::SUCCESS) return ClockTextSeconds(text);
  return kUnknownLength;
}

// What one item's files share: where a file's link is made and whom the item credits.
struct ArchiveItem {
  std::string_view fileUrlForm;
  std::string identifier;  // percent-encoded once for every file
  std::string_view creator;
  std::string_view title;       // the item's, the album of its files
  std::string_view licenseUrl;  // the item's licenseurl
  std::string page;             // https://archive.org/details/ID
};

// The item's credit and licence, the file's own artist, title and album where it names them.
void ReadSource(const simdjson::dom::object& file, const ArchiveItem& item, std::string_view name,
                HitSource& source) {
  source.Clear();
  std::string_view creator = json::FirstStringField(file, "creator");
  if (creator.empty()) creator = item.creator;
  AppendMarkupText(source.artist, creator);
  std::string_view own = json::StringField(file, "title");
  AppendMarkupText(source.title, own.empty() ? name : own);
  std::string_view album = json::StringField(file, "album");
  AppendMarkupText(source.album, album.empty() ? item.title : album);
  source.page = item.page;
  source.licenseUrl.assign(item.licenseUrl);
}

// "creator - title" (the file's creator, else the item's), the file's name without a title.
void AssignFileTitle(const simdjson::dom::object& file, const ArchiveItem& item,
                     std::string_view name, std::string& title) {
  std::string_view creator = json::FirstStringField(file, "creator");
  if (creator.empty()) creator = item.creator;
  std::string_view own = json::StringField(file, "title");
  if (own.empty()) own = name;
  json::AssignTitle(title, creator, own);
}

// A file only its uploader may download (a lent item's media): its download answers 403. The
// Archive writes the flag as the text "true".
bool IsPrivateFile(const simdjson::dom::object& file) {
  simdjson::dom::element flag;
  if (file.at_key("private").get(flag) != simdjson::SUCCESS) return false;
  bool value = false;
  if (flag.get(value) == simdjson::SUCCESS) return value;
  std::string_view text;
  return flag.get(text) == simdjson::SUCCESS && text.size() == 4 && StartsWithNoCase(text, "true");
}

constexpr std::size_t kMd5Digits = 32;
constexpr std::size_t kSha1Digits = 40;

// A digest as the Archive writes it: hex digits of its length, in either case; lower-cased.
std::string HexDigest(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return {};
  std::string digest(text);
  for (char& c : digest) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return digest;
}

// The file's byte count: decimal digits, as the Archive writes it, or a JSON integer; -1 for
// anything else.
std::int64_t DeclaredSize(const simdjson::dom::object& file) {
  simdjson::dom::element value;
  if (file.at_key("size").get(value) != simdjson::SUCCESS) return -1;
  std::int64_t size = -1;
  if (value.get(size) == simdjson::SUCCESS) return size >= 0 ? size : -1;
  std::string_view text;
  if (value.get(text) != simdjson::SUCCESS) return -1;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, size);
  return ec == std::errc() && ptr == end && size >= 0 ? size : -1;
}

// What the file's metadata declares of its bytes: its size and its md5, else its sha1. A
// value of another shape is left out, so a strange entry never fails a good download; none
// when nothing is left.
std::optional<DeclaredFile> ReadDeclaredFile(const simdjson::dom::object& file) {
  DeclaredFile declared;
  declared.size = DeclaredSize(file);
  declared.digest = HexDigest(json::StringField(file, "md5"), kMd5Digits);
  if (declared.digest.empty()) {
    declared.digest = HexDigest(json::StringField(file, "sha1"), kSha1Digits);
    if (!declared.digest.empty()) declared.digestKind = DigestKind::Sha1;
  }
  if (declared.size < 0 && declared.digest.empty()) return std::nullopt;
  return declared;
}

// An MP3 file with a name that anyone may download; files of other formats (the item's images,
// its other encodings, its metadata files) and private files are no candidates.
bool ReadFile(const simdjson::dom::object& file, const ArchiveItem& item, Candidate& candidate) {
  if (!ContainsNoCase(json::StringField(file, "format"), "mp3")) return false;
  if (IsPrivateFile(file)) return false;
  const std::string_view name = json::StringField(file, "name");
  if (name.empty()) return false;
  const std::string path = PercentEncodePath(name);
  candidate.link =
      FillUrlTemplate(item.fileUrlForm, {{"identifier", item.identifier}, {"name", path}});
  candidate.length = ArchiveLength(file);
  AssignFileTitle(file, item, name, candidate.title);
  ReadSource(file, item, name, candidate.source);
  candidate.declared = ReadDeclaredFile(file);
  return true;
}

}  // namespace

std::vector<std::string> ReadArchiveIdentifiers(std::string_view page) {
  std::vector<std::string> identifiers;
  simdjson::dom::parser parser;
  const std::optional<simdjson::dom::object> root = json::ParseObject(parser, page);
  if (!root) return identifiers;
  const std::optional<simdjson::dom::object> response = json::ObjectField(*root, "response");
  if (!response) return identifiers;
  const std::optional<simdjson::dom::array> docs = json::ArrayField(*response, "docs");
  if (!docs) return identifiers;
  std::size_t seen = 0;
  for (const simdjson::dom::element doc : *docs) {
    if (seen++ == kMaxArchiveItems) break;
    simdjson::dom::object fields;
    if (doc.get(fields) != simdjson::SUCCESS) continue;
    const std::string_view identifier = json::StringField(fields, "identifier");
    if (!identifier.empty()) identifiers.emplace_back(identifier);
  }
  return identifiers;
}

int ReadArchiveItemPage(std::string_view page, std::string_view identifier,
                        std::string_view fileUrlForm, const OnCandidate& onCandidate) {
  simdjson::dom::parser parser;
  const std::optional<simdjson::dom::object> root = json::ParseObject(parser, page);
  if (!root) return 0;
  const std::optional<simdjson::dom::array> files = json::ArrayField(*root, "files");
  if (!files) return 0;
  ArchiveItem item{fileUrlForm, PercentEncodeQuery(identifier), {}, {}, {}, {}};
  item.page = "https://archive.org/details/" + item.identifier;
  if (const std::optional<simdjson::dom::object> metadata = json::ObjectField(*root, "metadata")) {
    item.creator = json::FirstStringField(*metadata, "creator");
    item.title = json::FirstStringField(*metadata, "title");
    item.licenseUrl = json::FirstStringField(*metadata, "licenseurl");
  }
  CandidateReport report(onCandidate);
  // The item's files are MP3 by their format, whatever their links end in.
  Candidate candidate;
  candidate.fileType = "mp3";
  json::ReportObjects(*files, report, candidate,
                      [&](const simdjson::dom::object& file, Candidate& into) {
                        return ReadFile(file, item, into);
                      });
  return report.Found();
}

}  // namespace velmora
