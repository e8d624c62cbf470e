/*
 * Makes a file name from a hit's title. Characters unfit for a file name are blanked first, and a
 * title with nothing left gets a fixed name. For a hit of a known engine without a resultUrl, an
 * audio extension is then added if the name lacks one, taken from the link, else from the file
 * type, else ".mp3".
 */
#include "downloads/DownloadFileName.h"

#include <array>
#include <string_view>

#include "engines/AsciiText.h"
#include "engines/Engines.h"

namespace velmora {
namespace {

constexpr char kFallbackName[] = "download.mp3";

bool IsUnsafe(char c) {
  constexpr std::string_view kUnsafe = "\\/:*?\"<>|";
  const auto byte = static_cast<unsigned char>(c);
  // The unsigned value keeps bytes from 0x80 up, and so UTF-8 letters, from comparing as negative
  // and counting as control characters.
  return byte < 0x20 || byte == 0x7F || kUnsafe.find(c) != std::string_view::npos;
}

bool OnlyDotsAndBlanks(const std::string& name) {
  // Also true for an empty name, where nothing is found either.
  return name.find_first_not_of(". ") == std::string::npos;
}

constexpr std::array<std::string_view, 7> kAudioExtensions = {".mp3", ".ogg",  ".oga", ".opus",
                                                              ".m4a", ".flac", ".wav"};

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

// The audio extension text ends in, lower-cased; "" for none.
std::string AudioExtensionOf(std::string_view text) {
  const std::string lowered = Lowered(text);
  for (std::string_view extension : kAudioExtensions) {
    if (std::string_view(lowered).ends_with(extension)) return std::string(extension);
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

std::string ExtensionToAdd(const SearchResult& hit) {
  std::string extension = AudioExtensionOf(LinkPath(hit.url));
  if (!extension.empty()) return extension;
  // The dot is put in front to match the table's form: a file type "OGG" becomes ".ogg".
  extension = AudioExtensionOf("." + hit.fileType);
  return extension.empty() ? ".mp3" : extension;
}

}  // namespace

std::string DownloadFileNameFor(const SearchResult& hit) {
  std::string name = MakeDownloadFileName(hit.title);
  const Engine* engine = FindEngine(hit.engine);
  if (engine == nullptr || engine->resultUrl != nullptr) return name;
  // The check ignores case, so "Song.MP3" stays as it is.
  if (AudioExtensionOf(name).empty()) name += ExtensionToAdd(hit);
  return name;
}

std::string MakeDownloadFileName(std::string title) {
  for (char& c : title) {
    // One blank per character keeps the length: "AC/DC" becomes "AC DC".
    if (IsUnsafe(c)) c = ' ';
  }
  if (OnlyDotsAndBlanks(title)) return kFallbackName;
  return title;
}

}  // namespace velmora
