#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "engines/AudioLinkResolver.h"
#include "engines/CandidateReport.h"
#include "engines/HtmlText.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using HtmlDocument = std::unique_ptr<xmlDoc, DocFree>;

// Recovers from any broken markup, says nothing about it and never loads anything from the
// network (no DTD, no entity).
constexpr int kHtmlOptions =
    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER;

void DiscardMessage(void*, const char*, ...) {}

// libxml2 reports some faults of a page (bytes its declared encoding has no character for)
// through its generic error handler, which writes to stderr whatever the parse options say.
// A stranger's page must not write to the program's stderr, so for as long as this lives
// the calling thread's handler (libxml2 keeps one per thread) discards them.
class QuietLibxml {
 public:
  QuietLibxml() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &DiscardMessage);
  }
  ~QuietLibxml() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietLibxml(const QuietLibxml&) = delete;
  QuietLibxml& operator=(const QuietLibxml&) = delete;

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

HtmlDocument ParseHtml(std::string_view page) {
  if (page.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  // Initialises libxml2 once for the process under its own lock, before the first parse of
  // any search worker.
  xmlInitParser();
  const QuietLibxml quiet;
  return HtmlDocument(
      htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr, kHtmlOptions));
}

// The node after node in document order, or nullptr after the last. Iterative, so a deeply
// nested page costs no stack.
const xmlNode* NextNode(const xmlNode* node) {
  if (node->children != nullptr) return node->children;
  for (; node != nullptr; node = node->parent) {
    if (node->next != nullptr) return node->next;
  }
  return nullptr;
}

const xmlChar* XmlText(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

bool IsAnchor(const xmlNode& node) {
  return node.type == XML_ELEMENT_NODE && xmlStrEqual(node.name, XmlText("a"));
}

std::optional<std::string> AnchorLink(const xmlNode& anchor, const AudioLinkResolver& resolver) {
  xmlChar* href = xmlGetNoNsProp(&anchor, XmlText("href"));
  if (href == nullptr) return std::nullopt;
  std::optional<std::string> link = resolver.AudioLink(reinterpret_cast<const char*>(href));
  xmlFree(href);
  return link;
}

}  // namespace

int ReadLinksPage(std::string_view page, std::string_view pageUrl, const OnCandidate& onCandidate) {
  const HtmlDocument document = ParseHtml(page);
  if (!document) return 0;
  const AudioLinkResolver resolver(pageUrl);
  CandidateReport report(onCandidate);
  Candidate candidate;
  for (const xmlNode* node = document->children; node != nullptr && !report.Full();
       node = NextNode(node)) {
    if (!IsAnchor(*node)) continue;
    std::optional<std::string> link = AnchorLink(*node, resolver);
    if (!link) continue;
    candidate.link = std::move(*link);
    candidate.title = CollapsedText(*node);
    report.Report(candidate);
  }
  return report.Found();
}

}  // namespace velmora
