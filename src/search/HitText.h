#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A hit's length as the results view shows it: "m:ss" ("4:05", "61:40"); "" when unknown
// (negative).
std::string LengthText(int lengthSec);

// The host a link names, as the results view's "Site" column shows it: what follows the
// scheme's "//" up to the path, without a user part ("user@") or port (":8080"), as a view
// into url. "" for a link without "//" or with no host. Pure.
std::string_view LinkSite(std::string_view url);

// A hit's title made from its link: the text after the link's last "/", with every valid
// "%XX" escape (hex digits of either case) decoded once; an invalid one stays as written,
// and a decoded byte below 0x20 or 0x7F becomes a blank.
std::string TitleFromLink(std::string_view link);

}  // namespace velmora
