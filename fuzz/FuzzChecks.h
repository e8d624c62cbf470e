#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>

#include "engines/Engines.h"
#include "engines/PageParsers.h"
#include "engines/ReaderTable.h"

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

// What a reader promises for any page: one row per reader of the engines' reader table
// (kReaders), checked when this compiles, so a new reader cannot reach the fuzzers unchecked.
struct ReaderPromise {
  Reader reader;
  std::string_view linkPrefix;  // a link starts with this
  bool emptyLink;               // whether a link may be empty (an original page's lost address)
  int minLength;                // the length is within minLength..maxLength
  int maxLength;
};

inline constexpr ReaderPromise kReaderPromises[] = {
    {Reader::MetaSearch, "http", true, 0, kMaxTimeLength},
    {Reader::TrackIndex, "http", true, 0, kMaxTimeLength},
    {Reader::BlogPlaylist, "http://", true, kUnknownLength, kUnknownLength},
    // A service's link is http or https in any case (IsCandidateLink, checked for every
    // service reader); its length a real one or the unknown one.
    {Reader::Openverse, "", false, kUnknownLength, std::numeric_limits<int>::max()},
    {Reader::Archive, "", false, kUnknownLength, std::numeric_limits<int>::max()},
    {Reader::Jamendo, "", false, kUnknownLength, std::numeric_limits<int>::max()},
    {Reader::Links, "", false, kUnknownLength, std::numeric_limits<int>::max()},
};

// The place of reader's promise in kReaderPromises; its size when it has none. A place, not
// a pointer: a sanitized build takes no address as a constant.
constexpr std::size_t PromisePlace(Reader reader) {
  std::size_t place = 0;
  while (place < std::size(kReaderPromises) && kReaderPromises[place].reader != reader) ++place;
  return place;
}

constexpr bool EveryReaderPromises() {
  for (const ReaderRow& row : kReaders) {
    if (PromisePlace(row.reader) == std::size(kReaderPromises)) return false;
  }
  return true;
}
static_assert(EveryReaderPromises(), "a reader of kReaders has no row in kReaderPromises");

inline const ReaderPromise& PromiseOf(Reader reader) {
  return kReaderPromises[PromisePlace(reader)];
}

// Checks one candidate against its reader's promise and what holds for every reader.
inline void CheckCandidate(const ReaderPromise& promise, const Candidate& candidate) {
  if (candidate.link.empty()) {
    Check(promise.emptyLink, "a candidate without a link");
  } else {
    Check(candidate.link.starts_with(promise.linkPrefix), "link does not start where it should");
  }
  Check(candidate.title.size() <= kMaxTitleBytes, "a title over the bound");
  if (promise.minLength == promise.maxLength) {
    Check(candidate.length == promise.minLength, "length must be unknown");
  } else {
    // An original page's length is never negative: a page must not pass for the unknown one.
    Check(candidate.length >= promise.minLength && candidate.length <= promise.maxLength,
          "length out of range");
  }
}

// Reads page with the page reader of reader, checking every candidate against the reader's
// promise and the count it returns against the candidates it reported (ASan checks that no
// byte outside the page is read).
inline void ReadChecked(Reader reader, std::string_view page) {
  const ReaderPromise& promise = PromiseOf(reader);
  const PageReader read = ReaderOf(reader).readPage;
  Check(read != nullptr, "a page read with a service's reader");
  int reported = 0;
  const int count = read(page, [&](const Candidate& candidate) {
    ++reported;
    CheckCandidate(promise, candidate);
  });
  Check(count == reported, "count differs from candidates reported");
  Check(count <= kMaxCandidatesPerPage, "more candidates than a page may give");
}

// Reads page with the reader of the engine at index, from the engine table as the search
// worker does for an original engine; an index outside the table must find no engine.
inline void ReadWithEngine(int engine, std::string_view page) {
  const Engine* found = FindEngine(engine);
  if (found == nullptr || !IsOriginalEngine(*found)) return;
  ReadChecked(found->reader, page);
}

}  // namespace velmora::fuzz
