#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engines/PageParsers.h"

// Readers of the open audio services' JSON answers and of plain web pages that list audio
// files. Each is a pure function of the page's bytes (as served, line feeds kept): no
// network, no state. Each reports its candidates in page order, at most
// kMaxCandidatesPerPage, and returns how many it reported, which is the number found; the
// candidate passed is valid during the call only. A page that is not the expected JSON or
// HTML gives no candidates. A candidate's title is empty where the rule falls back to the
// link's file name: the search run names it from its link.
namespace velmora {

// Openverse's audio search: each object of "results" with a "url".
int ReadOpenversePage(std::string_view page, const OnCandidate& onCandidate);

// Jamendo's track search: each object of "results" with a link to play or download.
int ReadJamendoPage(std::string_view page, const OnCandidate& onCandidate);

// Every a element whose href is an http or https link to an audio file.
// pageUrl: the page's final URL (after redirects), the base for relative links.
int ReadLinksPage(std::string_view page, std::string_view pageUrl, const OnCandidate& onCandidate);

// The Internet Archive's search answer: the identifiers of the first 10 docs (docs without a
// string identifier are skipped), each naming one item to fetch the metadata of.
std::vector<std::string> ReadArchiveIdentifiers(std::string_view page);

// One item's metadata page: every MP3 file of it as a candidate; fileUrlForm is the
// engine's file_url template with {identifier} and {name}.
int ReadArchiveItemPage(std::string_view page, std::string_view identifier,
                        std::string_view fileUrlForm, const OnCandidate& onCandidate);

}  // namespace velmora
