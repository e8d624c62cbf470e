#pragma once

#include <libxml/tree.h>

#include <string>

namespace velmora {

// The text of element as a reader shows it: the text of everything inside it in document
// order (libxml2 has decoded the entities), each run of white space one blank, none at
// either end. Bounded for a stranger's page: anchors nest, so each one's text is gathered
// from at most a few thousand nodes and 64 KiB of text, cut at a character's boundary; a
// page of any size then costs at most that per candidate.
std::string CollapsedText(const xmlNode& element);

}  // namespace velmora
