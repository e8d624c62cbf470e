#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// The text of element as a reader shows it: the text of everything inside it in document
// order (libxml2 has decoded the entities), each run of white space one blank, none at
// either end. Bounded for a stranger's page: anchors nest, so each one's text is gathered
// from at most a few thousand nodes and 64 KiB of text, cut at a character's boundary; a
// page of any size then costs at most that per candidate.
std::string CollapsedText(const xmlNode& element);

struct HtmlDocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using HtmlDocument = std::unique_ptr<xmlDoc, HtmlDocumentFree>;

// The document libxml2's HTML parser makes of page, recovering from any broken markup, loading
// nothing from the network and writing nothing to stderr; nullptr for a page past INT_MAX bytes
// or one libxml2 makes nothing of. encoding: the page's, or nullptr to let libxml2 judge it from
// the page. Any thread.
HtmlDocument ParseHtml(std::string_view page, const char* encoding = nullptr);

// Appends to out the text that text shows when it is read as HTML: tags dropped, entities
// decoded and white space collapsed as CollapsedText does. Text holding no markup (no "<"
// that starts a tag, no "&" that starts a character reference) is appended as it is, so a bare
// "&" or "<3" stays. text is UTF-8 (a JSON service's string). Any thread.
void AppendMarkupText(std::string& out, std::string_view text);

}  // namespace velmora
