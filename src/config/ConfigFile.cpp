#include "config/ConfigFile.h"

#include <array>

#include "config/FileIo.h"
#include "engines/EngineDomains.h"
#include "engines/TextNumbers.h"

namespace velmora {
namespace {

using KeyTable = std::array<std::string, kConfigEntryCount>;

KeyTable AllKeys() {
  KeyTable keys;
  for (int entry = 0; entry < kConfigEntryCount; ++entry) keys[entry] = ConfigKey(entry);
  return keys;
}

std::string BoolText(bool value) {
  return value ? "1" : "0";
}

std::string ValueText(int entry, const SettingsValues& values) {
  switch (entry) {
    case 0:
    case 1:
    case 2:
    case 3:
      return BoolText(values.engineEnabled[entry]);
    case 4:
      return BoolText(values.saveMp3Only);
    case 5:
      return std::to_string(values.minSongLength);
    case 6:
      return std::to_string(values.maxSongLength);
    case 7:
      return std::to_string(values.maxSearches);
    case 8:
      return values.winampDir;
    case 9:
      return values.downloadDir;
    default:
      return "";
  }
}

// Only a first byte "1" is true, so "true" or an empty value reads as false.
bool ParseBool(std::string_view value) {
  return !value.empty() && value.front() == '1';
}

void StoreValue(int entry, std::string_view value, SettingsValues& values) {
  switch (entry) {
    case 0:
    case 1:
    case 2:
    case 3:
      values.engineEnabled[entry] = ParseBool(value);
      break;
    case 4:
      values.saveMp3Only = ParseBool(value);
      break;
    case 5:
      values.minSongLength = AtoiPrefix(value);
      break;
    case 6:
      values.maxSongLength = AtoiPrefix(value);
      break;
    case 7:
      values.maxSearches = AtoiPrefix(value);
      break;
    case 8:
      values.winampDir = value;
      break;
    case 9:
      values.downloadDir = value;
      break;
    default:
      break;
  }
}

// One line without its LF. The value runs from the first "=\"" to the last quote, so a path
// holding "=" or "\"" comes back whole, and a CR before the LF falls outside the value.
void ApplyLine(std::string_view line, const KeyTable& keys, SettingsValues& values) {
  const std::size_t open = line.find("=\"");
  if (open == std::string_view::npos) return;
  const std::size_t close = line.rfind('"');
  // The last quote is the opening one: the entry never closes and is dropped.
  if (close == open + 1) return;
  const std::string_view key = line.substr(0, open);
  for (int entry = 0; entry < kConfigEntryCount; ++entry) {
    if (key == keys[entry]) {
      StoreValue(entry, line.substr(open + 2, close - open - 2), values);
      return;
    }
  }
}

}  // namespace

std::string ConfigKey(int entry) {
  switch (entry) {
    case 0:
      return std::string("(bool)") + kMetaSearchDomain;
    case 1:
      return std::string("(bool)") + kTrackIndexDomain;
    case 2:
      return std::string("(bool)") + kTrackIndexDomain + " -filter";
    case 3:
      return std::string("(bool)") + kBlogPlaylistsDomain;
    case 4:
      return "(bool)save mp3 files only";
    case 5:
      return "(int)minimum song length (sec)";
    case 6:
      return "(int)maximum song length (sec)";
    case 7:
      return "(int)maximum searches";
    case 8:
      return "(CString)winamp install directory";
    case 9:
      return "(CString)default download directory";
    default:
      return "";
  }
}

void ParseConfigText(std::string_view text, SettingsValues& values) {
  const KeyTable keys = AllKeys();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    ApplyLine(text.substr(0, end), keys, values);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

std::string FormatConfigText(const SettingsValues& values) {
  std::string text;
  for (int entry = 0; entry < kConfigEntryCount; ++entry) {
    text += ConfigKey(entry) + "=\"" + ValueText(entry, values) + "\"\r\n";
  }
  return text;
}

ConfigReadResult ReadConfigFile(const std::string& path, SettingsValues& values) {
  const FileReadResult file = ReadWholeFile(path);
  if (!file.opened) return {ConfigReadStatus::OpenFailed, file.error};
  ParseConfigText(file.text, values);
  if (!file.ok) return {ConfigReadStatus::ReadFailed, file.error};
  return {};
}

std::optional<std::string> WriteConfigFile(const std::string& path, const SettingsValues& values) {
  return ReplaceFileContents(path, FormatConfigText(values));
}

}  // namespace velmora
