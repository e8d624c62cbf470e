#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A window's size in pixels; 0 x 0 while none is remembered.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool Known() const { return width > 0 && height > 0; }
  bool operator==(const WindowSize&) const = default;
};

// What the windows remember between runs: not settings (config.ini holds those), only how the
// user left the windows. Every field may be unknown, as on a first start.
struct WindowState {
  WindowSize mainWindow;
  WindowSize transfersWindow;
  std::vector<int> resultsColumns;  // the results tree's column widths, first column first
  int sortColumn = -1;              // the column the hits are sorted by; -1: the found order
  bool sortDescending = false;
  std::string lastList;  // the last term list's path bytes; "" for none
  bool operator==(const WindowState&) const = default;
};

// The file's name in its folder.
inline constexpr char kWindowStateFileName[] = "window-state";

// $XDG_STATE_HOME/velmora when that is an absolute path, else ~/.local/state/velmora; "" when
// there is no home folder either.
std::string WindowStateDir();
// The state file in it; "" when there is no folder for it.
std::string WindowStatePath();

// The file's text: one "key=value" line per known field, in a fixed order. Values are plain
// text; in the list's path a byte below 0x20, 0x7F and '%' are written as %XX, so any path
// fits on its line.
std::string FormatWindowState(const WindowState& state);

// The state a text holds; nullopt when any line is not one a FormatWindowState could have
// written (no '=', a value out of its range, a bad escape). Empty lines and lines of keys it
// does not know are passed over, so a later version's file still gives what this one knows.
std::optional<WindowState> ParseWindowState(std::string_view text);

// The state in the file at path: a missing, unreadable, oversized or broken file gives an
// empty state, as on a first start, and is left as it is until the next write.
WindowState ReadWindowState(const std::string& path);

// Writes the state to the file at path (ReplaceFileContents: never left half-written),
// making its folder first. Returns the system's reason on failure.
std::optional<std::string> WriteWindowState(const std::string& path, const WindowState& state);

}  // namespace velmora
