#pragma once

#include "Catalogue.h"
#include "CatalogueRoutes.h"
#include "RequestTarget.h"

namespace velmora::catalogue {

// The open audio services' hosts. Each search takes its term from the request as the engine
// pages do (percent-decoded, "+" a blank) and answers with the catalogue's songs that
// Catalogue::Find gives for it, in catalogue order; every file link in an answer leads to the
// song's MP3 stream (SongFileReply). Paths a host does not serve get NotFoundReply().
inline constexpr char kOpenverseHost[] = "openverse.example";
inline constexpr char kArchiveHost[] = "archive.example";
inline constexpr char kJamendoHost[] = "jamendo.example";
inline constexpr char kLinksHost[] = "links.example";

// "/v1/audio/?q=Q&page_size=N&page=P": a JSON audio search answer.
Reply AnswerOpenverse(const Catalogue& catalogue, const RequestTarget& target);

// "/advancedsearch.php?q=Q AND mediatype:(audio OR etree)&rows=N&page=P", Q a term grouped
// and escaped as the engine writes it (or plain words): one item per song;
// "/metadata/ID": the item's files; "/download/ID/NAME": one of them.
Reply AnswerArchive(const Catalogue& catalogue, const RequestTarget& target);

// "/v3.0/tracks/?search=Q&limit=N&offset=O": a JSON track search answer;
// "/stream/?trackid=ID" and "/download/?trackid=ID": the track's file.
Reply AnswerJamendo(const Catalogue& catalogue, const RequestTarget& target);

// "/search?q=Q": an HTML page of links to the songs' files; "/files/NAME" and "/songs/NAME":
// the files its relative links lead to.
Reply AnswerLinks(const Catalogue& catalogue, const RequestTarget& target);

}  // namespace velmora::catalogue
