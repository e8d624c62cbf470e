#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engines/PageParsers.h"

namespace velmora::fuzz {

// A broken promise of a parser is a finding: report it and abort, so that libFuzzer keeps
// the input and the replay fails.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "parser contract broken: %s\n", what);
  std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

using PageParser = std::optional<Candidate> (*)(std::string_view&);

// What one parser promises for any text.
struct ParserPromise {
  PageParser parser;
  std::string_view marker;      // no marker is left once the parser yields nothing
  std::string_view linkPrefix;  // a link is empty or starts with this
  int maxLength;                // the length is within 0..max (-1 when always unknown)
};

// Takes every candidate out of text with single calls, checking after each call that the
// parser kept its promises: it makes progress, narrows only to a suffix, and stays inside
// the text (which ASan checks for every byte read).
inline void TakeAllChecked(const ParserPromise& promise, std::string_view text) {
  for (;;) {
    const std::string_view before = text;
    const std::optional<Candidate> candidate = promise.parser(text);
    if (!candidate) {
      Check(text.size() == before.size() || text.empty(), "yielding nothing changed the text");
      Check(text.find(promise.marker) == std::string_view::npos, "a marker was left");
      return;
    }
    Check(text.size() < before.size(), "no progress");
    Check(text.data() + text.size() == before.data() + before.size(), "not a suffix");
    Check(candidate->link.empty() || candidate->link.starts_with(promise.linkPrefix),
          "link does not start where it should");
    if (promise.maxLength < 0) {
      Check(candidate->length == kUnknownLength, "length must be unknown");
    } else {
      // Never negative: a page must not be able to pass for the unknown length.
      Check(candidate->length >= 0 && candidate->length <= promise.maxLength,
            "length out of range");
    }
  }
}

// Two-digit minutes and seconds: at most 99 * 60 + 99.
inline constexpr int kMaxTimeLength = 99 * 60 + 99;

}  // namespace velmora::fuzz
