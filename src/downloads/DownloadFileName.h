#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "search/SearchResult.h"

namespace velmora {

// The longest name a downloaded file is given, in bytes: its partial file's longest name
// ("NAME.99.part", PartialFilePath) must still fit the file system's NAME_MAX (255).
std::size_t MaxDownloadNameBytes();

// The one name a hit's file gets, wherever it is made: proposed by "Download", given by a
// download of several hits and by the batch mode (numbered there when taken, NumberedFileName),
// and looked for by the mark of a hit already downloaded. UTF-8: a title that is not UTF-8 is
// Windows-1252 text, as the lists are. Made of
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
std::string DownloadFileNameFor(const SearchResult& hit);

// Whether name may be DownloadFileNameFor a hit titled title, told without making the name
// (which copies the title): false only when it surely is not. For a pass over many hits.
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
