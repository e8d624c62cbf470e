/*
 * Turns the text of a chosen path back into the bytes that name the file. The plain encoding is
 * kept unless the last component holds U+FFFD and nothing exists under it; only then is the folder
 * listed and its entries compared as Qt would show them.
 */
#include "ui/ChosenPath.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "ui/TextBridge.h"

namespace velmora {
namespace {

// The bytes of the only entry of folder whose name reads as shown; nothing for none or more.
std::optional<std::string> OnlyEntryShownAs(const std::string& folder, const QString& shown) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  std::optional<std::string> found;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().native();
    if (PathToQString(name) != shown) continue;
    // Different names can read alike: the single bytes 0xE8 and 0xE9 both show as U+FFFD, so a
    // second match makes the choice a guess.
    if (found) return std::nullopt;
    found = name;
  }
  return found;
}

}  // namespace

std::string ChosenPathToBytes(const QString& chosen) {
  const std::string encoded = QStringToPath(chosen);
  const qsizetype nameStart = chosen.lastIndexOf(QLatin1Char('/')) + 1;
  const QString name = chosen.mid(nameStart);
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as existing and keeps its
  // plain encoding.
  if (!name.contains(QChar::ReplacementCharacter) ||
      std::filesystem::symlink_status(encoded, error).type() !=
          std::filesystem::file_type::not_found) {
    return encoded;
  }
  const std::string folderPrefix = QStringToPath(chosen.left(nameStart));  // ends in '/' or ""
  const std::optional<std::string> entry =
      OnlyEntryShownAs(folderPrefix.empty() ? "." : folderPrefix, name);
  return entry ? folderPrefix + *entry : encoded;
}

}  // namespace velmora
