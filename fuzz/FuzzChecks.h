#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engines/Engines.h"
#include "engines/PageParsers.h"

namespace velmora::fuzz {

// A broken promise of a reader is a finding: report it and abort, so that libFuzzer keeps
// the input and the replay fails.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "page reader contract broken: %s\n", what);
  std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Two-digit minutes and seconds: at most 99 * 60 + 99.
inline constexpr int kMaxTimeLength = 99 * 60 + 99;

// What a page reader promises for any page.
struct ReaderPromise {
  PageReader reader;
  std::string_view linkPrefix;  // a link is empty or starts with this
  int maxLength;                // the length is within 0..max (-1 when always unknown)
};

// One row per page reader: an engine whose reader has no row here is a finding, so a new
// reader cannot reach the fuzzers unchecked.
inline constexpr ReaderPromise kReaderPromises[] = {
    {&ReadMetaSearchPage, "http", kMaxTimeLength},
    {&ReadTrackIndexPage, "http", kMaxTimeLength},
    {&ReadBlogPlaylistPage, "http://", -1},
};

inline ReaderPromise PromiseOf(PageReader reader) {
  for (const ReaderPromise& promise : kReaderPromises) {
    if (promise.reader == reader) return promise;
  }
  Check(false, "the reader makes no promise");
  return {};
}

// Reads page with reader, checking every candidate against the reader's promise and the
// count it returns against the candidates it reported (ASan checks that no byte outside the
// page is read).
inline void ReadChecked(PageReader reader, std::string_view page) {
  const ReaderPromise promise = PromiseOf(reader);
  int reported = 0;
  const int count = reader(page, [&](const Candidate& candidate) {
    ++reported;
    Check(candidate.link.empty() || candidate.link.starts_with(promise.linkPrefix),
          "link does not start where it should");
    Check(candidate.title.size() <= kMaxTitleBytes, "a title over the bound");
    if (promise.maxLength < 0) {
      Check(candidate.length == kUnknownLength, "length must be unknown");
    } else {
      // Never negative: a page must not be able to pass for the unknown length.
      Check(candidate.length >= 0 && candidate.length <= promise.maxLength, "length out of range");
    }
  });
  Check(count == reported, "count differs from candidates reported");
  Check(count <= kMaxCandidatesPerPage, "more candidates than a page may give");
}

// Reads page with the reader of the engine at index, from the engine table as the search
// worker does; an index outside the table must find no engine.
inline void ReadWithEngine(int engine, std::string_view page) {
  const Engine* found = FindEngine(engine);
  if (found == nullptr || OriginalPageReader(*found) == nullptr) return;
  ReadChecked(OriginalPageReader(*found), page);
}

}  // namespace velmora::fuzz
