#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "search/SearchRun.h"
#include "ui/FieldEscapes.h"

namespace velmora {

// Lines written to a stream (standard output in the batch mode) with the first failure kept:
// a full disk or a reader that went away may show on any write, or only when the stream is
// flushed or closed, and the reason must survive the writes after it. Used on one thread.
class OutputLines {
 public:
  explicit OutputLines(std::FILE* stream) : stream_(stream) {}
  // Writes line and an LF.
  void Write(std::string_view line);
  // Flushes and closes the stream, which is then not used again. The system's reason for the
  // first failure of a write, the flush or the close; nothing when every byte went out.
  std::optional<std::string> Close();

 private:
  void Check(bool written);

  std::FILE* stream_;
  int error_ = 0;
};

// What a batch run did, for its verdict.
struct BatchRunFacts {
  int terms = 0;
  int enabledEngines = 0;
  int maxSearches = 0;
  RequestCounts requests;
};

// The exit status of a batch run and what goes to standard error (empty: nothing; lines
// apart by LF, none at the end). A run that made no request, or whose every request failed,
// has status 1; one in which only some failed still has status 0 but says how many, with a
// line for each engine that had failures (EngineFailureTexts).
struct BatchVerdict {
  int status = 0;
  std::string message;
};
BatchVerdict JudgeBatchRun(const BatchRunFacts& facts);

}  // namespace velmora
