/*
 * Keeps the window layout, the results' sort order and the last list's path in a small text file
 * of KEY=VALUE lines under the user's state folder. Writing turns the state into text, makes the
 * folder and replaces the file; reading bounds the file's size, splits it into lines and checks
 * each known value strictly. The two directions share the key names and the escaping rule, so a
 * change to one must be matched in the other. A file that cannot be read or parsed gives the
 * default state as a whole, not a partly filled one.
 */
#include "config/WindowState.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/FileIo.h"
#include "base/SystemPath.h"

namespace velmora {
namespace {

constexpr char kMainWindowKey[] = "main_window";
constexpr char kTransfersWindowKey[] = "transfers_window";
constexpr char kResultsColumnsKey[] = "results_columns";
constexpr char kResultsSortKey[] = "results_sort";
constexpr char kLastListKey[] = "last_list";
constexpr char kAscending[] = "ascending";
constexpr char kDescending[] = "descending";

// Far beyond any screen and any list of columns, and small enough that no sum overflows.
constexpr int kMostPixels = 100000;
// Bounds both the number of widths read and the sort column, which may thus be 0 to 63.
constexpr std::size_t kMostColumns = 64;
// A file this program writes is a few hundred bytes; a larger one is not its.
constexpr FileSizeBound kStateFileBound{64 * 1024, "the window state file is too large"};

// An unset or empty HOME falls back to the user's entry in the password database; with neither the
// result is empty, which WindowStateDir turns into no folder.
std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

// The one rule for both directions. A raw line break would end the entry early, and a bare '%'
// would read as the start of an escape. Bytes from 0x80 up pass unchanged, so UTF-8 names stay
// readable in the file.
bool MustEscape(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '%';
}

// Each escaped byte becomes '%' and two hex digits: a line break, 0x0A, is written as "%0A" and a
// percent sign as "%25".
std::string EscapePath(std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : path) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed, and would
    // compare as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (MustEscape(byte)) {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path bytes, or nullopt for a bad escape, a byte that should have been escaped, or a NUL
// (which no path holds).
std::optional<std::string> UnescapePath(std::string_view text) {
  std::string path;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte != '%') {
      if (MustEscape(byte)) return std::nullopt;
      path += text[at];
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end is refused, while "%41" gives 4 * 16 +
    // 1 = 65, the letter A.
    if (at + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[at + 1]);
    const int low = HexDigit(text[at + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step passes the '%'.
    at += 2;
  }
  return path;
}

// A whole decimal number in [least, kMostPixels].
std::optional<int> Pixels(std::string_view text, int least) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end is checked too: "12px" is
  // refused rather than read as 12. Blanks and a plus sign in front fail as well.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < least || value > kMostPixels) return std::nullopt;
  return value;
}

// "WIDTHxHEIGHT".
std::optional<WindowSize> SizeOf(std::string_view text) {
  // Splits at the first 'x', so in "800x600x2" the height would be "600x2", which Pixels refuses.
  const std::size_t cross = text.find('x');
  if (cross == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = Pixels(text.substr(0, cross), 1);
  const std::optional<int> height = Pixels(text.substr(cross + 1), 1);
  if (!width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

// "W0,W1,...": at least one width, each at least 1 pixel.
std::optional<std::vector<int>> WidthsOf(std::string_view text) {
  std::vector<int> widths;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma this takes all that is left. An empty piece is no number, so an empty value
    // and a trailing comma, as in "120,", are both refused.
    const std::optional<int> width = Pixels(text.substr(0, comma), 1);
    if (!width || widths.size() == kMostColumns) return std::nullopt;
    widths.push_back(*width);
    if (comma == std::string_view::npos) return widths;
    text.remove_prefix(comma + 1);
  }
}

// "COLUMN,ascending" or "COLUMN,descending"; the column -1 for the found order.
bool ReadSort(std::string_view text, WindowState& state) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view order = text.substr(comma + 1);
  if (order != kAscending && order != kDescending) return false;
  const std::string_view column = text.substr(0, comma);
  // Tested before Pixels, which refuses negative numbers when the least allowed is 0.
  if (column == "-1") {
    state.sortColumn = -1;
  } else if (const std::optional<int> at = Pixels(column, 0);
             at && static_cast<std::size_t>(*at) < kMostColumns) {
    state.sortColumn = *at;
  } else {
    return false;
  }
  state.sortDescending = order == kDescending;
  return true;
}

// Reads one known key's value into state; false when the value is not one it could hold.
bool ReadValue(std::string_view key, std::string_view value, WindowState& state) {
  if (key == kMainWindowKey || key == kTransfersWindowKey) {
    const std::optional<WindowSize> size = SizeOf(value);
    if (!size) return false;
    (key == kMainWindowKey ? state.mainWindow : state.transfersWindow) = *size;
    return true;
  }
  if (key == kResultsColumnsKey) {
    std::optional<std::vector<int>> widths = WidthsOf(value);
    if (!widths) return false;
    state.resultsColumns = std::move(*widths);
    return true;
  }
  if (key == kResultsSortKey) return ReadSort(value, state);
  if (key == kLastListKey) {
    std::optional<std::string> path = UnescapePath(value);
    if (!path) return false;
    state.lastList = std::move(*path);
    return true;
  }
  return true;  // a key of a later version
}

std::string SizeText(const WindowSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

std::string WindowStateDir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over in favour of the home folder, since it would depend
  // on the current directory.
  if (state && IsAbsolute(state)) return JoinPath(state, "velmora");
  const std::string home = HomeDir();
  // Without a home folder there is no state folder: never one under "/" or the current one.
  if (!IsAbsolute(home)) return "";
  return JoinPath(home, ".local/state/velmora");
}

std::string WindowStatePath() {
  const std::string dir = WindowStateDir();
  return dir.empty() ? "" : JoinPath(dir, kWindowStateFileName);
}

std::string FormatWindowState(const WindowState& state) {
  std::string text;
  const auto line = [&text](const char* key, const std::string& value) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  };
  if (state.mainWindow.Known()) line(kMainWindowKey, SizeText(state.mainWindow));
  if (state.transfersWindow.Known()) line(kTransfersWindowKey, SizeText(state.transfersWindow));
  if (!state.resultsColumns.empty()) {
    std::string widths;
    for (const int width : state.resultsColumns) {
      if (!widths.empty()) widths += ',';
      widths += std::to_string(width);
    }
    line(kResultsColumnsKey, widths);
  }
  // Written even for an unsorted list, as the column -1, whereas the other entries are left out
  // when there is nothing to keep.
  line(kResultsSortKey,
       std::to_string(state.sortColumn) + "," + (state.sortDescending ? kDescending : kAscending));
  if (!state.lastList.empty()) line(kLastListKey, EscapePath(state.lastList));
  return text;
}

// Reads the entries in order, so the last of a repeated key wins, and a key without an entry keeps
// its default. One bad line rejects the whole text.
std::optional<WindowState> ParseWindowState(std::string_view text) {
  WindowState state;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line is cut off before it is looked at, so that skipping an empty one still moves
    // forward. The last line needs no line break.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    // Only the first '=' separates, so a path in last_list may hold others.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    if (!ReadValue(line.substr(0, equals), line.substr(equals + 1), state)) return std::nullopt;
  }
  return state;
}

// An empty path, which WindowStatePath gives when there is no state folder, yields the defaults
// without touching the disk.
WindowState ReadWindowState(const std::string& path) {
  if (path.empty() || !IsSystemPath(path)) return {};
  const FileReadResult read = ReadWholeFile(path, kStateFileBound);
  if (!read.ok) return {};
  return ParseWindowState(read.text).value_or(WindowState{});
}

std::optional<std::string> WriteWindowState(const std::string& path, const WindowState& state) {
  if (!IsSystemPath(path)) return std::generic_category().message(EINVAL);
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A folder that already exists is no error here; one that cannot be made ends the write with the
  // system's message.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  return ReplaceFileContents(path, FormatWindowState(state));
}

}  // namespace velmora
