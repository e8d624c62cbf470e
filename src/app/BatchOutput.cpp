#include "app/BatchOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace velmora {
namespace {

// Why a run made no request, checked in the order the run itself would stop.
std::string NoRequestReason(const BatchRunFacts& facts) {
  if (facts.terms == 0) return "velmora: the list holds no search terms";
  if (facts.enabledEngines == 0) return "velmora: no engine is enabled";
  if (facts.maxSearches < 1) return "velmora: maximum simultaneous searches is below 1";
  return "velmora: no request was made (no search could be started)";
}

std::string FailureCount(const RequestCounts& requests) {
  return "velmora: " + std::to_string(requests.failed) + " of " + std::to_string(requests.made) +
         " requests failed; the first: " + requests.firstFailure;
}

// Any control byte would reach a terminal or a script as it is, and a NUL would end a C string
// that a script's tools read a line into; the backslash escapes the escapes.
bool IsEscaped(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '\\';
}

// Whether any of eight bytes is escaped, all at once: a byte below 0x20 (its top three bits
// clear), 0x7F or a backslash. A word it passes has none; one it flags is looked at byte by
// byte. The usual zero-byte test, which never misses one.
bool WordHasEscaped(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below20 = (word - kOnes * 0x20) & ~word & kHighs;
  return (below20 | hasZero(word ^ (kOnes * 0x7F)) | hasZero(word ^ (kOnes * '\\'))) != 0;
}

void AppendEscape(std::string& out, unsigned char byte) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  switch (byte) {
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    default:
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
  }
}

}  // namespace

std::string EscapeBatchField(std::string_view field) {
  std::string escaped;
  escaped.reserve(field.size());
  AppendEscapedBatchField(escaped, field);
  return escaped;
}

void AppendEscapedBatchField(std::string& out, std::string_view field) {
  // Runs of bytes that stay as they are go out whole: most fields have nothing to escape.
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    std::uint64_t word = 0;
    if (i + sizeof word <= field.size()) {
      std::memcpy(&word, field.data() + i, sizeof word);
      if (!WordHasEscaped(word)) {
        i += sizeof word - 1;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(field[i]);
    if (!IsEscaped(byte)) continue;
    out.append(field.substr(plainFrom, i - plainFrom));
    AppendEscape(out, byte);
    plainFrom = i + 1;
  }
  out.append(field.substr(plainFrom));
}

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
