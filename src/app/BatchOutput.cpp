#include "app/BatchOutput.h"

#include <cerrno>
#include <system_error>

#include "app/RequestFailures.h"

namespace velmora {
namespace {

// Why a run made no request, checked in the order the run itself would stop.
std::string NoRequestReason(const BatchRunFacts& facts) {
  if (facts.terms == 0) return "velmora: the list holds no search terms";
  if (facts.enabledEngines == 0) return "velmora: no engine is enabled";
  if (facts.maxSearches < 1) return "velmora: maximum simultaneous searches is below 1";
  return "velmora: no request was made (no search could be started)";
}

// The run's count, then a line for each engine that had failures. Their reasons are a
// server's words: escaped, as the batch output's fields are.
std::string FailureCount(const RequestCounts& requests) {
  std::string message = "velmora: " + std::to_string(requests.failed) + " of " +
                        std::to_string(requests.made) +
                        " requests failed; the first: " + EscapeBatchField(requests.firstFailure);
  for (const std::string& engine : EngineFailureTexts(requests)) {
    message.append("\nvelmora: ").append(engine);
  }
  return message;
}

}  // namespace

void OutputLines::Check(bool written) {
  // A stream that failed without saying why still lost bytes.
  if (!written && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void OutputLines::Write(std::string_view line) {
  errno = 0;
  Check(std::fwrite(line.data(), 1, line.size(), stream_) == line.size());
  Check(std::fputc('\n', stream_) != EOF);
}

std::optional<std::string> OutputLines::Close() {
  errno = 0;
  Check(std::fflush(stream_) == 0 && !std::ferror(stream_));
  errno = 0;
  Check(std::fclose(stream_) == 0);
  if (error_ == 0) return std::nullopt;
  return std::generic_category().message(error_);
}

BatchVerdict JudgeBatchRun(const BatchRunFacts& facts) {
  const RequestCounts& requests = facts.requests;
  if (requests.made == 0) return {1, NoRequestReason(facts)};
  if (requests.failed == 0) return {0, {}};
  return {requests.failed == requests.made ? 1 : 0, FailureCount(requests)};
}

}  // namespace velmora
