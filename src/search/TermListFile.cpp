/*
 * Loads a list file into the session, ordered so that a failed read changes only the path.
 */
#include "search/TermListFile.h"

#include "base/FileIo.h"
#include "search/SearchSession.h"

namespace velmora {

std::optional<std::string> OpenTermList(SearchSession& session, const std::string& path) {
  session.SetListPath(path);
  FileReadResult read = ReadWholeFile(path, {kMaxListBytes, kListTooLarge});
  if (!read.ok) return std::move(read.error);
  session.SetListText(std::move(read.text));
  // Passing ListText() itself lets the terms share the stored text.
  session.RebuildTerms(session.ListText());
  return std::nullopt;
}

}  // namespace velmora
