#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engines/PageParsers.h"

// Readers of the open audio services' JSON answers and of plain web pages that list audio
// files. Each is a pure function of the page's bytes (as served, line feeds kept): no
// network, no state; any thread. Each reports its candidates in page order, at most
// kMaxCandidatesPerPage, and returns how many it reported, which is the number found; the
// candidate passed is valid during the call only. A page that is not the expected JSON gives
// no candidates (never an exception), and a field of the wrong type, or a number no double
// holds, counts as absent. Only an http or https link makes a candidate, and a title is at
// most kMaxTitleBytes (PageParsers.h). A title is left empty where the service gives none:
// the search run names the hit from its link.
// Lengths are whole seconds (halves rounded up), kUnknownLength when absent or unreadable.
namespace velmora {

// Openverse's audio search: one candidate per object of "results" with a "url" (the link);
// length "duration" in milliseconds; title "creator - title", else "title"; declared type
// "filetype".
int ReadOpenversePage(std::string_view page, const OnCandidate& onCandidate);

// Jamendo's track search: one candidate per object of "results"; link "audiodownload" when
// "audiodownload_allowed" is true and it is not empty, else "audio" (no link: no candidate);
// length "duration" in seconds; title "artist_name - name", else "name"; declared "mp3".
int ReadJamendoPage(std::string_view page, const OnCandidate& onCandidate);

// Every a element whose href, resolved against pageUrl, is an http or https URL whose path
// (not its query) ends in .mp3, .ogg, .oga, .opus, .m4a, .flac or .wav in any case: link the
// resolved URL; title the element's text, entities decoded and white space collapsed; length
// unknown; no declared type. Any bytes parse (libxml2 recovers); nothing is fetched.
// pageUrl: the page's final URL (after redirects), the base for relative links.
int ReadLinksPage(std::string_view page, std::string_view pageUrl, const OnCandidate& onCandidate);

// The Internet Archive's search answer: the identifiers of the first 10 docs of
// "response.docs" (docs without a string identifier are skipped), each naming one item whose
// metadata the engine fetches.
std::vector<std::string> ReadArchiveIdentifiers(std::string_view page);

// One item's metadata page: every MP3 file of it as a candidate; fileUrlForm is the
// engine's file_url template with {identifier} and {name}. A file of "files" is one when its
// "format" holds "MP3" in any case, it has a "name" and it is not "private" ("true", or
// true): link the form filled with identifier
// and name percent-encoded (name's "/" kept); length "length", seconds as a number, "245.32",
// "4:05" or "1:02:03"; title "creator - title", creator the file's else the item's
// "metadata.creator" (the first of an array), title the file's "title" else its name;
// declared "mp3".
int ReadArchiveItemPage(std::string_view page, std::string_view identifier,
                        std::string_view fileUrlForm, const OnCandidate& onCandidate);

}  // namespace velmora
