#pragma once

#include <string>

#include "search/SearchResult.h"

namespace velmora {

// The link of hit as it leaves the program: for a player, a playlist, the clipboard or a
// message. A stream-only hit's link comes from a service that names the application in it
// (Jamendo's stream links end in "from=app-<client_id>"): that client id is the
// application's, not the user's to hand on, and the stream plays without it, so every "from"
// parameter of its query goes. Every other link is given as it was found. Pure.
std::string HandedOverLink(const SearchResult& hit);

}  // namespace velmora
