#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "config/WindowState.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

WindowState FullState(std::string lastList) {
  WindowState state;
  state.mainWindow = {900, 640};
  state.transfersWindow = {660, 300};
  state.resultsColumns = {377, 90, 108, 150};
  state.sortColumn = 2;
  state.sortDescending = true;
  state.lastList = std::move(lastList);
  return state;
}

// Any path the system can hold comes back byte for byte: line breaks, '%', '=' and bytes that
// are not UTF-8 included.
TEST(WindowStateFile, EveryFieldAndAnyPathComeBackAsWritten) {
  const std::string paths[] = {"/home/me/lists/terms.txt",
                               "/tmp/a\nb\rc\td.txt",
                               "/tmp/100%25 %zz=.txt",
                               "/tmp/caf\xE9 \x7F\x01.txt",
                               "/tmp/ ",
                               "relative/list.txt"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const WindowState state = FullState(path);
    const std::string text = FormatWindowState(state);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << "one line per field";
    EXPECT_EQ(ParseWindowState(text), state);
  }
  EXPECT_EQ(FormatWindowState(FullState("/a/b.txt")),
            "main_window=900x640\ntransfers_window=660x300\nresults_columns=377,90,108,150\n"
            "results_sort=2,descending\nlast_list=/a/b.txt\n");
  // Nothing known yet: only the found order.
  EXPECT_EQ(ParseWindowState(FormatWindowState({})), WindowState{});
}

// A file this program could not have written is a first start, whole: nothing of it is used.
TEST(WindowStateFile, ALineNoVersionCouldHaveWrittenBreaksTheWholeFile) {
  const char* broken[] = {
      "main_window\n",
      "=900x640\n",
      "main_window=900\n",
      "main_window=900x\n",
      "main_window=0x640\n",
      "main_window=900x-1\n",
      "main_window=900x640x2\n",
      "main_window= 900x640\n",
      "main_window=900x100001\n",
      "main_window=99999999999999999999x1\n",
      "results_columns=\n",
      "results_columns=1,,2\n",
      "results_columns=1,2,\n",
      "results_columns=0,2\n",
      "results_sort=1\n",
      "results_sort=1,up\n",
      "results_sort=-2,ascending\n",
      "results_sort=x,ascending\n",
      "results_sort=64,ascending\n",
      "last_list=/a%\n",
      "last_list=/a%4\n",
      "last_list=/a%4g\n",
      "last_list=/a%00b\n",
      "last_list=/a\tb\n",
      "last_list=/a\r\n",
      "\x89PNG\r\n\x1a\n",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseWindowState(std::string("main_window=700x480\n") + text), std::nullopt);
  }
}

// Empty lines and keys of a later version are passed over; a repeated key's last line holds.
TEST(WindowStateFile, UnknownKeysAndEmptyLinesArePassedOver) {
  const std::optional<WindowState> state =
      ParseWindowState("\nmain_window=700x480\nmaximized=yes\n\nmain_window=800x500");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->mainWindow, (WindowSize{800, 500}));
  EXPECT_FALSE(state->transfersWindow.Known());
}

TEST(WindowStateFile, LivesInTheStateFolderOfTheUser) {
  TempDir home;
  ScopedEnv homeEnv("HOME", home.path());
  {
    ScopedEnv state("XDG_STATE_HOME", "/var/tmp/state");
    EXPECT_EQ(WindowStateDir(), "/var/tmp/state/velmora");
    EXPECT_EQ(WindowStatePath(), "/var/tmp/state/velmora/window-state");
  }
  for (const std::optional<std::string>& unusable :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/state")}) {
    ScopedEnv state("XDG_STATE_HOME", unusable);
    EXPECT_EQ(WindowStateDir(), home.File(".local/state/velmora"));
  }
}

// Missing, unreadable, oversized or broken: an empty state, and the file stays as it was.
TEST(WindowStateFile, AFileThatGivesNothingIsAFirstStart) {
  TempDir dir;
  EXPECT_EQ(ReadWindowState(dir.File("none/window-state")), WindowState{});
  EXPECT_EQ(ReadWindowState(dir.path()), WindowState{}) << "a directory";
  WriteFile(dir.File("large"), std::string(100 * 1024, '\n'));
  EXPECT_EQ(ReadWindowState(dir.File("large")), WindowState{});
  WriteFile(dir.File("broken"), "main_window=700x480\nresults_sort=9,\n");
  EXPECT_EQ(ReadWindowState(dir.File("broken")), WindowState{});
  EXPECT_EQ(ReadFile(dir.File("broken")), "main_window=700x480\nresults_sort=9,\n");
}

// The folders on the way are made; a place that cannot hold the file says why.
TEST(WindowStateFile, WritingMakesTheFolderAndReadsBack) {
  TempDir dir;
  const std::string path = dir.File("state/velmora/window-state");
  EXPECT_EQ(WriteWindowState(path, FullState("/a.txt")), std::nullopt);
  EXPECT_EQ(ReadWindowState(path), FullState("/a.txt"));
  WriteFile(dir.File("file"), "");
  EXPECT_NE(WriteWindowState(dir.File("file/velmora/window-state"), {}), std::nullopt);
}

}  // namespace
}  // namespace velmora::testing
