#include "playback/Playlist.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace velmora {
namespace {

void AppendLine(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.append(text);
  for (std::size_t i = start; i < out.size(); ++i) {
    if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
  }
  out.append("\r\n");
}

std::optional<std::string> WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

std::string FormatPlaylist(const std::vector<SearchResult>& results) {
  std::string out = "#EXTM3U\r\n";
  for (const SearchResult& result : results) {
    AppendLine(out, "#EXTINF:" + std::to_string(result.lengthSec) + "," + result.title);
    AppendLine(out, result.url);
  }
  return out;
}

std::optional<std::string> WritePlaylist(const std::string& path,
                                         const std::vector<SearchResult>& results) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  std::optional<std::string> error = WriteAll(fd, FormatPlaylist(results));
  // A full disk may only show when the file is closed.
  if (close(fd) != 0 && !error) error = std::strerror(errno);
  return error;
}

namespace {

void AppendTermResults(const ResultStore& tree, int termRow, std::vector<SearchResult>& results) {
  for (int hitRow = 0; hitRow < tree.HitCount(termRow); ++hitRow) {
    results.push_back(tree.Hit(termRow, hitRow));
  }
}

}  // namespace

std::vector<SearchResult> TermResults(const ResultStore& tree, TreeItem term) {
  std::vector<SearchResult> results;
  const std::optional<ResultStore::Place> place = tree.Find(term);
  if (place && place->hitRow < 0) AppendTermResults(tree, place->termRow, results);
  return results;
}

std::vector<SearchResult> AllResults(const ResultStore& tree) {
  std::vector<SearchResult> results;
  for (int termRow = 0; termRow < tree.TermCount(); ++termRow) {
    AppendTermResults(tree, termRow, results);
  }
  return results;
}

}  // namespace velmora
