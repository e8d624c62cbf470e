#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace velmora {

// The window's record of the links it has downloaded, in the batch mode's --archive format
// (one link a line, LF or CR LF): $XDG_DATA_HOME/velmora/downloaded.txt, else
// ~/.local/share/velmora/downloaded.txt; "" without a home folder (no record is kept).
std::string DownloadedLinksPath();

// Adds the links of a record's text (one a line, LF or CR LF; empty lines are none) to links:
// the window's record and the batch mode's --archive are read alike.
void AddLinkLines(std::string_view text, std::unordered_set<std::string>& links);

// The links of the record at path; none when there is no record, or it cannot be read or is
// larger than 256 MiB (the marks then rest on the files alone).
std::unordered_set<std::string> ReadDownloadedLinks(const std::string& path);

// Adds link and an LF to the record in one appending write (made with its folders, 0700,
// when missing; a last line without its LF gets one first), so a record two windows add to
// at once keeps every line whole. The system's reason when it did not all get there.
std::optional<std::string> AddDownloadedLink(const std::string& path, const std::string& link);

// Removes the record ("Forget downloaded links"); the system's reason when it stays.
std::optional<std::string> ForgetDownloadedLinks(const std::string& path);

}  // namespace velmora
