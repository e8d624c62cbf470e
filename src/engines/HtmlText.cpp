#include "engines/HtmlText.h"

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

}  // namespace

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
