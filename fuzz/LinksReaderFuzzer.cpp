// The input's first line is the page's final URL, the rest the page, so relative links meet
// bases of every shape too.
#include "ServiceFuzzChecks.h"
#include "engines/ServiceReaders.h"

namespace {

bool IsHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

void CheckLink(const velmora::Candidate& candidate) {
  using velmora::fuzz::Check;
  const std::string_view link = candidate.link;
  Check(link.starts_with("http://") || link.starts_with("https://"), "a link not http or https");
  for (const char c : link) {
    Check(static_cast<unsigned char>(c) > ' ', "a blank or control byte in a link");
  }
  Check(candidate.length == velmora::kUnknownLength, "a page link with a length");
  Check(candidate.fileType.empty(), "a page link with a declared type");
  const std::string_view title = candidate.title;
  // Not checked: that the title is UTF-8. libxml2 converts a page to UTF-8, but one that
  // declares a charset libxml2 cannot convert keeps some of its own bytes, which the windows
  // show as replacement characters.
  Check(title.empty() || (title.front() != ' ' && title.back() != ' '), "blanks around a title");
  for (std::size_t i = 0; i < title.size(); ++i) {
    Check(title[i] == ' ' || !IsHtmlSpace(title[i]), "white space other than blanks in a title");
    Check(title[i] != ' ' || i == 0 || title[i - 1] != ' ', "blanks not collapsed in a title");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  std::string_view page = fuzz::AsText(data, size);
  const std::size_t lineEnd = page.find('\n');
  const std::string_view pageUrl = page.substr(0, lineEnd);
  page = lineEnd == std::string_view::npos ? std::string_view{} : page.substr(lineEnd + 1);
  fuzz::ReadServiceChecked(
      Reader::Links, [&](const OnCandidate& on) { return ReadLinksPage(page, pageUrl, on); },
      &CheckLink);
  return 0;
}
