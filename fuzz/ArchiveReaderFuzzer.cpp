// Reads the input both as a search answer and as one item's metadata, as the engine reads
// the two pages it fetches.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ServiceFuzzChecks.h"
#include "engines/ServiceFailures.h"
#include "engines/ServiceReaders.h"

namespace {

constexpr std::string_view kForm = "https://archive.org/download/{identifier}/{name}";
constexpr std::string_view kIdentifier = "item 1";
// The form filled with the identifier percent-encoded.
constexpr std::string_view kLinkStart = "https://archive.org/download/item%201/";

bool IsUrlPathByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '%' || c == '/';
}

bool IsLowerHex(std::string_view text) {
  return std::ranges::all_of(
      text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// What a file declares is a size or a digest of its kind's length in lower-case hex, or
// nothing at all.
void CheckDeclared(const std::optional<velmora::DeclaredFile>& declared) {
  using velmora::fuzz::Check;
  if (!declared) return;
  Check(declared->size >= -1, "a negative declared size");
  Check(declared->size >= 0 || !declared->digest.empty(), "a declaration of nothing");
  if (declared->digest.empty()) return;
  const std::size_t digits = declared->digestKind == velmora::DigestKind::Sha1 ? 40 : 32;
  Check(declared->digest.size() == digits && IsLowerHex(declared->digest),
        "a digest of another shape");
}

// The file's name went into the link percent-encoded: nothing of it can end the link or
// start a query.
void CheckFile(const velmora::Candidate& candidate) {
  using velmora::fuzz::Check;
  Check(candidate.link.starts_with(kLinkStart), "a link not made from the form");
  for (const char c : std::string_view(candidate.link).substr(kLinkStart.size())) {
    Check(IsUrlPathByte(c), "a file name not percent-encoded in its link");
  }
  Check(!candidate.title.empty(), "a file without a title");
  Check(candidate.fileType == "mp3", "a file not declared mp3");
  CheckDeclared(candidate.declared);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view page = fuzz::AsText(data, size);
  const std::vector<std::string> identifiers = ReadArchiveIdentifiers(page);
  fuzz::Check(identifiers.size() <= 10, "more than ten items from one search");
  for (const std::string& identifier : identifiers) {
    fuzz::Check(!identifier.empty(), "an empty identifier");
  }
  fuzz::ReadServiceChecked(
      Reader::Archive,
      [&](const OnCandidate& on) { return ReadArchiveItemPage(page, kIdentifier, kForm, on); },
      &CheckFile);
  // The same answer read as a refusal, as every answer of the engine is before it is read.
  if (const std::optional<std::string> refusal = ReadArchiveFailure(page)) {
    fuzz::Check(!refusal->empty(), "a refusal without words");
  }
  return 0;
}
