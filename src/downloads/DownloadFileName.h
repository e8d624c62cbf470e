#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "search/SearchResult.h"

namespace velmora {

// The longest name a downloaded file is given, in bytes: its partial file's longest name
// ("NAME.99.part", PartialFilePath) must still fit the file system's NAME_MAX (255).
std::size_t MaxDownloadNameBytes();

// A hit's artist and title as its name and its tags take them, UTF-8 and uncleaned: its
// service's own, else its title split at the first " - " when both sides say something (the
// original engines' titles are file names, "Artist - Title.mp3"), the whole title without an
// artist otherwise. The title's audio extension is left out, into titleExtension as the title
// spells it (".MP3"). Pure, any thread.
struct HitNameParts {
  std::string artist;
  std::string title;
  std::string titleExtension;
};
HitNameParts HitArtistAndTitle(const SearchResult& hit);

// The template of a config.ini that names none: the names every version before it gave.
inline constexpr std::string_view kDefaultNameTemplate = "{artist} - {title}";

// What a hit's file name is made of beside the hit: the user's template ("" is the default
// one) and the text of the term the hit was found for.
struct FileNaming {
  std::string_view nameTemplate = kDefaultNameTemplate;
  std::string_view term{};
};

// The one name a hit's file gets, wherever it is made: proposed by "Download", given by a
// download of several hits and by the batch mode (numbered there when taken, NumberedFileName),
// and looked for by the mark of a hit already downloaded. UTF-8: a title or term that is not
// UTF-8 is Windows-1252 text, as the lists are. The name is naming's template filled in:
//   - its fields: {artist} and {title} (the service's own, else the hit's title split at its
//     first " - ", both sides non-empty; the whole title is {title} without one), {album},
//     {term}, {engine} (the engine's label in Options) and {ext} (the file's extension,
//     without its dot). Each field is cleaned on its own as below, so a "/" in a field
//     ("AC/DC" as "AC DC") never makes a folder; any other brace is text;
//   - a "/" of the template makes a folder under the download directory: each folder's
//     component is cleaned as the file name is, without its leading dots (no ".." leaves the
//     directory), cut to NAME_MAX, and left out when it holds only dots and blanks;
//   - an empty field drops the text that joins it to the fields it stands between (the text
//     before a component's first field goes with that field, the text after its last with
//     that one), so "{artist} - {title}" without an artist is the title alone;
//   - the file's own extension follows the last component (a template ending in ".{ext}"
//     names it once).
// The last component, with the default template the whole name, is made of
//   - the title, each of \ / : * ? " < > | and every control character (C0, DEL, C1) replaced
//     by one blank; blanks are neither trimmed nor merged;
//   - without its leading dots (no hidden file, no "." or "..") and without an audio
//     extension it ends in (a title says nothing sure of what the file is: "Birds.wav" may be
//     an MP3); a title left with nothing but dots and blanks is "download";
//   - then the file's audio extension: the type its service declared, else the one its link's
//     path ends in, else ".mp3", the program's own kind of file. A title ending in that very
//     extension keeps its spelling of it ("Song.MP3"); any other extension of the title
//     ("done.txt") is part of the name before it, so every name ends in an audio extension;
//   - cut at a character boundary to MaxDownloadNameBytes, the extension kept.
// The name is known before the server answers: the dialog proposes it, a download of several
// hits and the batch mode look for it in the folder first, and the mark looks for it without
// any download. So an answer's Content-Type names no file; a link that tells nothing of its
// type gets ".mp3" everywhere alike. Pure, any thread.
std::string DownloadFileNameFor(const SearchResult& hit, const FileNaming& naming = {});

// The name an older version gave the hit's file, when it differs from the default template's:
// titles made from links once decoded only "%20", keeping "%26", "%27", ... as they stood, so a
// library downloaded then is found under those names. None for any other hit.
std::optional<std::string> OlderDownloadFileNameFor(const SearchResult& hit);

// Whether name may be DownloadFileNameFor a hit titled title under the default template, told
// without making the name (which copies the title): false only when it surely is not. For a
// pass over many hits.
bool MayBeDownloadFileNameOf(std::string_view title, std::string_view name);

// name with " (number)" before its extension: "Song.mp3" as "Song (2).mp3", its part before
// the number cut at a character boundary so that it stays within MaxDownloadNameBytes. The
// extension is what follows the last dot, unless that dot begins the name or a blank follows
// it ("Mr. Smith" has none, and becomes "Mr. Smith (2)").
std::string NumberedFileName(const std::string& name, int number);

// What stands at a download's path, the entry itself (a link is not followed): nothing; a
// directory, or a link to one, where no download can be placed (a failure, "Is a directory",
// never a file to replace); or anything else, which a download would replace. Any thread.
enum class DownloadPathEntry { Free, Directory, Taken };
DownloadPathEntry EntryAtDownloadPath(const std::string& path);

// The names one download of several files has given, ASCII letters compared in either case
// (as a folder on a memory card compares them): a later hit whose name is given already gets
// the first numbered name that is not. Not thread-safe; one per download.
class DownloadNames {
 public:
  // Keeps name from every file of the download: a file of the run's own in its folder.
  void Reserve(const std::string& name);
  // name, or its first numbered name not given yet; given from now on.
  std::string Take(const std::string& name);

 private:
  std::unordered_set<std::string> given_;
};

}  // namespace velmora
