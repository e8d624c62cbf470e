#include "downloads/DownloadFileName.h"

#include <string_view>

namespace velmora {
namespace {

constexpr char kFallbackName[] = "download.mp3";

bool IsUnsafe(char c) {
  constexpr std::string_view kUnsafe = "\\/:*?\"<>|";
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || kUnsafe.find(c) != std::string_view::npos;
}

bool OnlyDotsAndBlanks(const std::string& name) {
  return name.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

std::string MakeDownloadFileName(std::string title) {
  for (char& c : title) {
    if (IsUnsafe(c)) c = ' ';
  }
  if (OnlyDotsAndBlanks(title)) return kFallbackName;
  return title;
}

}  // namespace velmora
