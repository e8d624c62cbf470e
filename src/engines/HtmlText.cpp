#include "engines/HtmlText.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace velmora {
namespace {

constexpr int kMaxTextNodes = 4096;
constexpr std::size_t kMaxTextBytes = 64 * 1024;

// HTML's white space: blank, tab, line feed, form feed and carriage return.
bool IsHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The node after node in document order that is still inside root, or nullptr.
const xmlNode* NextInside(const xmlNode* node, const xmlNode& root) {
  if (node->children != nullptr) return node->children;
  while (node != &root) {
    if (node->next != nullptr) return node->next;
    node = node->parent;
  }
  return nullptr;
}

bool HoldsText(const xmlNode& node) {
  return (node.type == XML_TEXT_NODE || node.type == XML_CDATA_SECTION_NODE) &&
         node.content != nullptr;
}

// Appends text to out with white space collapsed; pendingBlank carries a run of white space
// from one text node to the next, written only when more text follows.
void AppendCollapsed(std::string_view text, std::string& out, bool& pendingBlank) {
  for (const char c : text) {
    if (IsHtmlSpace(c)) {
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += c;
  }
}

// Drops a UTF-8 sequence that a cut left incomplete at the end of text.
void DropCutCharacter(std::string& text) {
  std::size_t lead = text.size();
  while (lead > 0 && lead + 4 > text.size() &&
         (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
    --lead;
  }
  if (lead == 0) return;
  const auto byte = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  if (text.size() - (lead - 1) < length) text.resize(lead - 1);
}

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

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the byte after a "<" opens a tag, an end tag, a comment or a declaration, and the one
// after an "&" a character reference, as HTML's tokenizer decides: anything else is text.
bool HoldsMarkup(std::string_view text) {
  for (std::size_t at = text.find_first_of("<&");
       at != std::string_view::npos && at + 1 < text.size();
       at = text.find_first_of("<&", at + 1)) {
    const char next = text[at + 1];
    if (text[at] == '<' && (IsAsciiLetter(next) || next == '/' || next == '!' || next == '?')) {
      return true;
    }
    if (text[at] == '&' && (IsAsciiLetter(next) || IsAsciiDigit(next) || next == '#')) return true;
  }
  return false;
}

}  // namespace

HtmlDocument ParseHtml(std::string_view page, const char* encoding) {
  if (page.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  // Initialises libxml2 once for the process under its own lock, before the first parse of
  // any search worker.
  xmlInitParser();
  const QuietLibxml quiet;
  return HtmlDocument(
      htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, encoding, kHtmlOptions));
}

void AppendMarkupText(std::string& out, std::string_view text) {
  if (!HoldsMarkup(text)) {
    out.append(text);
    return;
  }
  const HtmlDocument document = ParseHtml(text, "UTF-8");
  const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (root != nullptr) out += CollapsedText(*root);
}

std::string CollapsedText(const xmlNode& element) {
  std::string text;
  bool pendingBlank = false;
  std::size_t budget = kMaxTextBytes;
  int nodes = 0;
  for (const xmlNode* node = element.children; node != nullptr && node != &element;
       node = NextInside(node, element)) {
    if (++nodes > kMaxTextNodes || budget == 0) break;
    if (!HoldsText(*node)) continue;
    // strnlen: a text node may hold megabytes, of which only the budget is ever looked at.
    const auto* content = reinterpret_cast<const char*>(node->content);
    const std::string_view piece(content, strnlen(content, budget));
    budget -= piece.size();
    AppendCollapsed(piece, text, pendingBlank);
  }
  if (budget == 0) DropCutCharacter(text);
  return text;
}

}  // namespace velmora
