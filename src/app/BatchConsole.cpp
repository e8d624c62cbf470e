/*
 * Writes prefixed lines to one stream while keeping a single progress line redrawn in place.
 * Progress stores the newest text in pending_, and DrawProgress copies it to progress_, which
 * records what the terminal shows and so how much must be blanked.
 */
#include "app/BatchConsole.h"

namespace velmora {
namespace {

constexpr std::string_view kPrefix = "velmora: ";

}  // namespace

void BatchConsole::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream_);
}

// Blanks over the whole line, since a terminal keeps what a shorter text does not cover.
void BatchConsole::ClearProgress() {
  if (progress_.empty()) return;
  // With "ab" showing, 11 blanks are written: 9 for the prefix and 2 for the text.
  Write("\r" + std::string(kPrefix.size() + progress_.size(), ' ') + "\r");
}

void BatchConsole::DrawProgress() {
  if (pending_.empty()) return;
  // Blanks cover what a longer text before it left.
  const std::size_t shorter =
      progress_.size() > pending_.size() ? progress_.size() - pending_.size() : 0;
  Write("\r" + std::string(kPrefix) + pending_ + std::string(shorter, ' '));
  progress_ = pending_;
  shownAt_ = Clock::now();
  std::fflush(stream_);
}

void BatchConsole::Error(std::string_view text) {
  ClearProgress();
  Write(std::string(kPrefix) + std::string(text) + "\n");
  // Taken before progress_ is cleared; the redraw then starts on a fresh line and needs no
  // padding.
  const bool hadProgress = !progress_.empty();
  progress_.clear();
  if (hadProgress) DrawProgress();
  std::fflush(stream_);
}

void BatchConsole::Note(std::string_view text) {
  if (!quiet_) Error(text);
}

void BatchConsole::Progress(std::string_view text, bool now) {
  if (!showProgress_) return;
  pending_ = text;
  if (now || Clock::now() - shownAt_ >= kProgressInterval) DrawProgress();
}

void BatchConsole::EndProgress() {
  if (!showProgress_ || pending_.empty()) return;
  // The last text may still be held back by the interval, so it is drawn before the line ends.
  if (pending_ != progress_) DrawProgress();
  Write("\n");
  std::fflush(stream_);
  progress_.clear();
  pending_.clear();
}

}  // namespace velmora
