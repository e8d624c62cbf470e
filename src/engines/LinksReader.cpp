/*
 * Walks a parsed HTML page in document order and offers each anchor's href to a resolver built
 * from the page's URL. Anchors without an href, or whose href yields no link, are passed over; the
 * others are reported with their own text as title, until the report is full.
 */
#include <libxml/tree.h>

#include <optional>
#include <string>

#include "engines/AudioLinkResolver.h"
#include "engines/CandidateReport.h"
#include "engines/HtmlText.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// The node after node in document order, or nullptr after the last. Iterative, so a deeply
// nested page costs no stack.
const xmlNode* NextNode(const xmlNode* node) {
  if (node->children != nullptr) return node->children;
  // A node without children climbs until it or an ancestor has a next sibling; the document node
  // on top has neither sibling nor parent, which ends the walk.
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
  // xmlGetNoNsProp returns a copy the caller owns, freed only once the resolver has read it.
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
