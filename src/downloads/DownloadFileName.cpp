#include "downloads/DownloadFileName.h"

#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "downloads/DownloadWorker.h"
#include "engines/AsciiText.h"
#include "engines/Engines.h"
#include "engines/Mp3Names.h"
#include "search/HitText.h"
#include "ui/CodePage.h"

namespace velmora {
namespace {

constexpr std::string_view kFallbackStem = "download";
constexpr std::string_view kMp3Extension = ".mp3";
constexpr std::string_view kDefaultExtension = kMp3Extension;

constexpr std::array<std::string_view, 7> kAudioExtensions = {".mp3", ".ogg",  ".oga", ".opus",
                                                              ".m4a", ".flac", ".wav"};

bool IsUnsafeAscii(char c) {
  constexpr std::string_view kUnsafe = "\\/:*?\"<>|";
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || kUnsafe.find(c) != std::string_view::npos;
}

// A C1 control character (U+0080 to U+009F) in UTF-8: 0xC2 and a byte 0x80 to 0x9F.
bool IsC1Control(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0xC2 &&
         static_cast<unsigned char>(text[at + 1]) < 0xA0 &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80;
}

// UTF-8 text with each unsafe or control character as one blank.
std::string SafeText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsC1Control(text, i)) {
      safe += ' ';
      ++i;
    } else {
      safe += IsUnsafeAscii(text[i]) ? ' ' : text[i];
    }
  }
  return safe;
}

bool OnlyDotsAndBlanks(std::string_view text) {
  return text.find_first_not_of(". ") == std::string_view::npos;
}

bool EqualNoCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && StartsWithNoCase(text, lower);
}

bool EndsWithNoCase(std::string_view text, std::string_view lowerSuffix) {
  return text.size() >= lowerSuffix.size() &&
         StartsWithNoCase(text.substr(text.size() - lowerSuffix.size()), lowerSuffix);
}

// The audio extension text ends in, lower-cased; "" for none.
std::string_view AudioExtensionOf(std::string_view text) {
  for (std::string_view extension : kAudioExtensions) {
    if (EndsWithNoCase(text, extension)) return extension;
  }
  return {};
}

// The path of a link: after its host, before any query or fragment.
std::string_view LinkPath(std::string_view link) {
  const std::size_t scheme = link.find("://");
  const std::size_t start = link.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  if (start == std::string_view::npos) return {};
  const std::string_view path = link.substr(start);
  return path.substr(0, path.find_first_of("?#"));
}

// What the file is, as far as the hit tells before any answer.
std::string_view FileExtension(const SearchResult& hit) {
  if (!hit.fileType.empty()) {
    if (NamesMp3(hit.fileType)) return kMp3Extension;  // "mp32", "audio/mpeg", "VBR MP3"
    const std::string declared = "." + hit.fileType.Get();
    const std::string_view extension = AudioExtensionOf(declared);
    // "x.mp3" declares nothing: only the whole type names an extension.
    if (extension.size() == declared.size()) return extension;
  }
  const std::string_view linked = AudioExtensionOf(LinkPath(hit.url));
  return linked.empty() ? kDefaultExtension : linked;
}

// The longest start of text of at most bytes bytes that ends at a character boundary.
std::string_view CutAtCharacter(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Where a name's extension begins; its size when it has none.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  if (name.find(' ', dot) != std::string_view::npos) return name.size();
  return dot;
}

// The template's text that {ext} ends a file name with: the extension Velmora adds anyway.
constexpr std::string_view kExtField = ".{ext}";
constexpr std::string_view kTitleSeparator = " - ";

// A hit's fields, each UTF-8 and cleaned (SafeText) on its own. titleExtension is the audio
// extension the title ended in, as the title spells it ("" for none).
struct NameFields {
  std::string artist;
  std::string title;
  std::string album;
  std::string term;
  std::string engine;
  std::string_view extension;  // ".mp3"
  std::string titleExtension;
};

// title without the audio extension it ends in, which goes to extension.
void TakeAudioExtension(std::string& title, std::string& extension) {
  const std::size_t size = AudioExtensionOf(title).size();
  extension = title.substr(title.size() - size);
  title.resize(title.size() - size);
}

// The original engines' titles are file names: "Artist - Title.mp3" holds both, split at the
// first " - " when both sides say something (so a title without an artist, or without a
// title, stays whole, as every name before the template was).
void SplitTitle(HitNameParts& parts) {
  const std::size_t at = parts.title.find(kTitleSeparator);
  if (at == 0 || at == std::string::npos || at + kTitleSeparator.size() == parts.title.size()) {
    return;
  }
  parts.artist = parts.title.substr(0, at);
  parts.title.erase(0, at + kTitleSeparator.size());
}

std::string EngineLabel(int engine) {
  const std::vector<Engine>& engines = EngineTable();
  if (engine < 0 || static_cast<std::size_t>(engine) >= engines.size()) return {};
  return engines[static_cast<std::size_t>(engine)].optionsLabel;
}

NameFields FieldsOf(const SearchResult& hit, std::string_view term) {
  const HitNameParts parts = HitArtistAndTitle(hit);
  NameFields fields;
  fields.artist = SafeText(parts.artist);
  fields.title = SafeText(parts.title);
  fields.titleExtension = parts.titleExtension;
  fields.album = SafeText(hit.source.Get().album);
  fields.term = SafeText(TextAsUtf8(term));
  fields.engine = SafeText(EngineLabel(hit.engine));
  fields.extension = FileExtension(hit);
  return fields;
}

// The value of the field named name ("artist"), or none when it is no field.
std::optional<std::string_view> FieldValue(std::string_view name, const NameFields& fields) {
  if (name == "artist") return fields.artist;
  if (name == "title") return fields.title;
  if (name == "album") return fields.album;
  if (name == "term") return fields.term;
  if (name == "engine") return fields.engine;
  if (name == "ext") return fields.extension.substr(1);
  return std::nullopt;
}

// One component of the template (no "/"), its fields filled in: an empty field takes the text
// in front of it, the first field the text before it and the last field the text after it.
std::string FilledComponent(std::string_view form, const NameFields& fields) {
  std::string out;
  std::string pending;    // the text since the last field, or the component's start
  bool anyField = false;  // a field was seen, filled or not
  bool lastFilled = true;
  bool anyFilled = false;
  std::size_t at = 0;
  while (at < form.size()) {
    const std::size_t open = form.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : form.find('}', open);
    const std::optional<std::string_view> value =
        close == std::string_view::npos
            ? std::nullopt
            : FieldValue(form.substr(open + 1, close - open - 1), fields);
    if (!value) {
      const std::size_t end = open == std::string_view::npos ? form.size() : open + 1;
      pending += form.substr(at, end - at);
      at = end;
      continue;
    }
    pending += form.substr(at, open - at);
    if (!value->empty()) {
      // The text in front of a filled field stays after an earlier filled one (an empty field
      // between them took its own), and before the component's first field.
      if (anyFilled || !anyField) out += pending;
      out += *value;
      anyFilled = true;
    }
    lastFilled = !value->empty();
    anyField = true;
    pending.clear();
    at = close + 1;
  }
  if (!anyField || lastFilled) out += pending;
  return SafeText(out);
}

// A folder's component: without its leading dots, cut to what a name may hold; none when it
// holds nothing but dots and blanks.
void AppendFolder(std::string& path, std::string_view component) {
  component.remove_prefix(std::min(component.find_first_not_of('.'), component.size()));
  component = CutAtCharacter(component, NAME_MAX);
  if (OnlyDotsAndBlanks(component)) return;
  path += component;
  path += '/';
}

// The last component and its extension, by the title's rules.
std::string FileName(std::string_view stem, const NameFields& fields) {
  std::string_view extension = fields.extension;
  if (EqualNoCase(fields.titleExtension, extension)) extension = fields.titleExtension;
  stem.remove_prefix(std::min(stem.find_first_not_of('.'), stem.size()));
  stem = CutAtCharacter(stem, MaxDownloadNameBytes() - extension.size());
  if (OnlyDotsAndBlanks(stem)) {
    stem = kFallbackStem;
    extension = fields.extension;
  }
  std::string name(stem);
  name += extension;
  return name;
}

std::string CaseKey(std::string name) {
  for (char& c : name) c = LowerAscii(c);
  return name;
}

}  // namespace

HitNameParts HitArtistAndTitle(const SearchResult& hit) {
  HitNameParts parts;
  const HitSource& source = hit.source.Get();
  if (!source.title.empty()) {
    parts.artist = source.artist;
    parts.title = source.title;
  } else {
    parts.title = TextAsUtf8(TitleOf(hit));
  }
  TakeAudioExtension(parts.title, parts.titleExtension);
  if (source.title.empty()) SplitTitle(parts);
  return parts;
}

std::size_t MaxDownloadNameBytes() {
  static const std::size_t kMax = NAME_MAX - PartialFilePath("", kPartialFileNames - 1).size();
  return kMax;
}

std::string DownloadFileNameFor(const SearchResult& hit, const FileNaming& naming) {
  const NameFields fields = FieldsOf(hit, naming.term);
  std::string_view form = naming.nameTemplate.empty() ? kDefaultNameTemplate : naming.nameTemplate;
  if (EndsWithNoCase(form, kExtField)) form.remove_suffix(kExtField.size());
  std::string path;
  std::size_t start = 0;
  for (std::size_t slash = form.find('/'); slash != std::string_view::npos;
       slash = form.find('/', start)) {
    AppendFolder(path, FilledComponent(form.substr(start, slash - start), fields));
    start = slash + 1;
  }
  path += FileName(FilledComponent(form.substr(start), fields), fields);
  return path;
}

std::optional<std::string> OlderDownloadFileNameFor(const SearchResult& hit) {
  // Only a title made from the link was ever given another name by an older version.
  const std::string title = TitleFromLink(hit.url);
  if (!hit.titleFromLink && hit.title != title) return std::nullopt;
  const std::size_t slash = hit.url.rfind('/');
  std::string older;
  for (std::size_t at = slash + 1; at < hit.url.size(); ++at) {
    if (hit.url.compare(at, 3, "%20") == 0) {
      older += ' ';
      at += 2;
    } else {
      older += hit.url[at];
    }
  }
  if (older == title) return std::nullopt;
  SearchResult then = hit;
  then.title = std::move(older);
  then.titleFromLink = false;
  return DownloadFileNameFor(then);
}

// A UTF-8 title's name is never longer than the title and an extension, and begins with the
// title's first byte after its dots (a blank for an unsafe one), unless it is the fallback
// name; a title of other bytes may give any name.
bool MayBeDownloadFileNameOf(std::string_view title, std::string_view name) {
  std::size_t longestExtension = 0;
  for (std::string_view extension : kAudioExtensions) {
    longestExtension = std::max(longestExtension, extension.size());
  }
  if (name.size() <= kFallbackStem.size() + longestExtension) return true;
  const std::size_t first = title.find_first_not_of('.');
  const bool fitting = first != std::string_view::npos &&
                       name.size() <= title.size() + longestExtension &&
                       (name.front() == title[first] || name.front() == ' ' ||
                        static_cast<unsigned char>(title[first]) >= 0x80);
  return fitting || !IsUtf8(title);
}

std::string NumberedFileName(const std::string& name, int number) {
  const std::size_t slash = name.rfind('/');
  const std::size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view file = std::string_view(name).substr(fileStart);
  const std::size_t extension = ExtensionStart(file);
  const std::string tail =
      " (" + std::to_string(number) + ")" + std::string(file.substr(extension));
  const std::size_t room =
      MaxDownloadNameBytes() > tail.size() ? MaxDownloadNameBytes() - tail.size() : 0;
  return name.substr(0, fileStart) + std::string(CutAtCharacter(file.substr(0, extension), room)) +
         tail;
}

void DownloadNames::Reserve(const std::string& name) {
  given_.insert(CaseKey(name));
}

std::string DownloadNames::Take(const std::string& name) {
  std::string candidate = name;
  for (int number = 2; !given_.insert(CaseKey(candidate)).second; ++number) {
    candidate = NumberedFileName(name, number);
  }
  return candidate;
}

DownloadPathEntry EntryAtDownloadPath(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return DownloadPathEntry::Free;
  // A link to a directory is refused as the directory is: a download cannot write through it.
  struct stat target {};
  const bool directory =
      S_ISDIR(entry.st_mode) ||
      (S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
  return directory ? DownloadPathEntry::Directory : DownloadPathEntry::Taken;
}

}  // namespace velmora
