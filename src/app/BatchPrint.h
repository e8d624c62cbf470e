#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/BatchOutput.h"
#include "search/SearchResult.h"

namespace velmora {

class ResultStore;

// One line per item in store order: a term as its label, a hit as TAB, length, TAB, title,
// TAB, URL as it is handed on (HandedOverLink); every text field escaped with
// EscapeBatchField.
void PrintStoreAsText(const ResultStore& store, OutputLines& out);

// How many candidates the engines found for a term and how many of them it kept, as its
// label "term (accepted/found)" says; both 0 for a term that was not searched.
struct TermCounts {
  int found = 0;
  int accepted = 0;
};
TermCounts CountsOfLabel(std::string_view term, std::string_view label);

// The JSON lines of the batch mode, without their LF: {"term": ..., "found": F, "accepted":
// A} and {"term": ..., "title": ..., "length": L, "url": ..., "engine": ...}, keys in that
// order, then "stream_only": true on a hit whose artist allows no download (and no such key
// on any other). Texts are BatchTextAsUtf8 of the bytes; url is the link as it is handed on
// (HandedOverLink); length is null when unknown (negative), and engine is the engine's
// config.ini key, null for a hit of no engine.
std::string JsonTermLine(std::string_view term, TermCounts counts);
std::string JsonHitLine(std::string_view term, const SearchResult& hit);

// The store as JSON lines in store order: each term's line, then its hits' lines.
void PrintStoreAsJson(const ResultStore& store, OutputLines& out);

}  // namespace velmora
