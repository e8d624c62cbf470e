#include "downloads/DownloadFileName.h"

#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <array>
#include <string_view>

#include "downloads/DownloadWorker.h"
#include "engines/AsciiText.h"
#include "engines/Mp3Names.h"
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
    const std::string declared = "." + hit.fileType;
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

std::string CaseKey(std::string name) {
  for (char& c : name) c = LowerAscii(c);
  return name;
}

}  // namespace

std::size_t MaxDownloadNameBytes() {
  static const std::size_t kMax = NAME_MAX - PartialFilePath("", kPartialFileNames - 1).size();
  return kMax;
}

std::string DownloadFileNameFor(const SearchResult& hit) {
  const std::string title = SafeText(TextAsUtf8(hit.title));
  std::string_view stem = title;
  std::string_view extension = FileExtension(hit);
  const std::string_view titled = AudioExtensionOf(stem);
  if (titled == extension) extension = stem.substr(stem.size() - extension.size());
  stem.remove_suffix(titled.size());
  stem.remove_prefix(std::min(stem.find_first_not_of('.'), stem.size()));
  stem = CutAtCharacter(stem, MaxDownloadNameBytes() - extension.size());
  if (OnlyDotsAndBlanks(stem)) {
    stem = kFallbackStem;
    extension = FileExtension(hit);
  }
  std::string name(stem);
  name += extension;
  return name;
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
  const std::size_t extension = ExtensionStart(name);
  const std::string tail = " (" + std::to_string(number) + ")" + name.substr(extension);
  const std::size_t room =
      MaxDownloadNameBytes() > tail.size() ? MaxDownloadNameBytes() - tail.size() : 0;
  return std::string(CutAtCharacter(std::string_view(name).substr(0, extension), room)) + tail;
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
