#include "downloads/DownloadFileName.h"

#include <string_view>

namespace velmora {

std::string MakeDownloadFileName(std::string title) {
  constexpr std::string_view kUnsafe = "\\/:*?\"<>|";
  for (char& c : title) {
    if (kUnsafe.find(c) != std::string_view::npos) c = ' ';
  }
  return title;
}

}  // namespace velmora
