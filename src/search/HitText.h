#pragma once

#include <string>
#include <string_view>

namespace velmora {

struct SearchResult;

// A hit's length as the results view shows it: "m:ss" ("4:05", "61:40"); "" when unknown
// (negative).
std::string LengthText(int lengthSec);

// The host a link names, as the results view's "Site" column shows it: what follows the
// scheme's "//" up to the path, without a user part ("user@") or port (":8080"), as a view
// into url. "" for a link without "//" or with no host. Pure.
std::string_view LinkSite(std::string_view url);

// A hit's title made from its link: the text after the link's last "/", with every valid
// "%XX" escape (hex digits of either case) decoded once; an invalid one stays as written,
// and a decoded byte below 0x20 or 0x7F becomes a blank; cut to kMaxTitleBytes as a page's
// title is.
std::string TitleFromLink(std::string_view link);
// The same, written into title (its text replaced, its room reused).
void MakeTitleFromLink(std::string_view link, std::string& title);

// The title a hit shows: its page's, or for a hit that keeps none (titleFromLink) the one its
// link makes, made now. Pure, any thread.
std::string TitleOf(const SearchResult& hit);
// The same as a view, for loops over many hits: of the hit's own title, or of room filled
// with its link's (room's text replaced, its capacity reused). Valid while both are unchanged.
std::string_view TitleOf(const SearchResult& hit, std::string& room);

}  // namespace velmora
