#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace velmora {

// What the batch mode writes to standard error, every line beginning with "velmora: ".
// Errors always appear; notes (the downloads' summary) unless quiet; and, only when showing
// progress (standard error is a terminal and the run is not quiet), one progress line at a
// time, rewritten in place with a CR. A line written while a progress line shows takes its
// place, and the progress line comes back under it. Used on one thread.
class BatchConsole {
 public:
  using Clock = std::chrono::steady_clock;

  BatchConsole(std::FILE* stream, bool quiet, bool showProgress)
      : stream_(stream), quiet_(quiet), showProgress_(showProgress && !quiet) {}

  void Error(std::string_view text);
  void Note(std::string_view text);

  // Shows text as the progress line; a change within kProgressInterval of the last one
  // shown waits for a later call, unless now is set.
  void Progress(std::string_view text, bool now = false);
  // Leaves the last progress text on its line and ends the line, so what follows starts on
  // one of its own.
  void EndProgress();

  // How often the progress line changes at most: a terminal is not redrawn for every step.
  static constexpr std::chrono::milliseconds kProgressInterval{100};

 private:
  void Write(std::string_view bytes);
  void ClearProgress();
  void DrawProgress();

  std::FILE* stream_;
  bool quiet_;
  bool showProgress_;
  std::string progress_;  // the progress text last shown; "" while none is
  std::string pending_;   // the progress text to show
  Clock::time_point shownAt_{};
};

}  // namespace velmora
