#include "config/ConfigFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <variant>
#include <vector>

#include "base/FileIo.h"
#include "engines/Engines.h"
#include "engines/TextNumbers.h"

namespace velmora {
namespace {

// The entries take a few hundred bytes; a larger file is none this program wrote, and
// reading it whole could take any amount of memory.
constexpr std::uint64_t kMaxConfigBytes = 1024 * 1024;
constexpr char kConfigTooLarge[] = "config.ini is larger than 1 MiB";

// An engine's on/off switch: one element of SettingsValues::engineEnabled, by its row in the
// engine table.
struct EngineSwitch {
  int engine;
};

// The field an entry fills. Its C++ type is the entry's type: it gives the key's type tag and
// how the value is written and read, so the tag and the field cannot disagree.
using ConfigField = std::variant<EngineSwitch, bool SettingsValues::*, int SettingsValues::*,
                                 std::string SettingsValues::*>;

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for compilers (clang 14) that do not deduce an aggregate's arguments.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::string TypeTag(const ConfigField& field) {
  return std::visit(Overloaded{[](EngineSwitch) { return "(bool)"; },
                               [](bool SettingsValues::*) { return "(bool)"; },
                               [](int SettingsValues::*) { return "(int)"; },
                               [](std::string SettingsValues::*) { return "(CString)"; }},
                    field);
}

struct ConfigEntry {
  ConfigEntry(const std::string& name, ConfigField entryField)
      : key(TypeTag(entryField) + name), field(entryField) {}
  // An engine's switch takes its name from the engine table.
  explicit ConfigEntry(int engine)
      : ConfigEntry(EngineTable()[static_cast<std::size_t>(engine)].configName,
                    EngineSwitch{engine}) {}

  std::string key;  // the whole key text, type tag first, as config.ini spells it
  ConfigField field;
};

using ConfigTable = std::vector<ConfigEntry>;

// The switches of the original engines, or of the others, in table order. The original four
// are the engines every config.ini has had, in its first entries; any other engine's switch
// comes after every other entry, so the entries older versions wrote keep their places and
// bytes.
void AddEngineSwitches(bool original, ConfigTable& entries) {
  for (int engine = 0; engine < EngineCount(); ++engine) {
    if (IsOriginalEngine(EngineTable()[static_cast<std::size_t>(engine)]) == original) {
      entries.emplace_back(engine);
    }
  }
}

// The entries in the order the writer writes them: the ten config.ini has always had (the
// original engines' switches first), then the player's two commands, the download limit and
// "show each file once", the file name template and "write tags", which older files lack
// (their fields then keep their initial values: no commands, kDownloadsWithoutSetting downloads
// at once, every copy shown, the names "{artist} - {title}" gives, no tags), then the switches
// of engines added since. Built on each use instead of kept for the process: it is a few short
// texts, and no state outlives a call.
ConfigTable Entries() {
  ConfigTable entries;
  AddEngineSwitches(/*original=*/true, entries);
  entries.insert(entries.end(), {
                                    {"save mp3 files only", &SettingsValues::saveMp3Only},
                                    {"minimum song length (sec)", &SettingsValues::minSongLength},
                                    {"maximum song length (sec)", &SettingsValues::maxSongLength},
                                    {"maximum searches", &SettingsValues::maxSearches},
                                    {"winamp install directory", &SettingsValues::winampDir},
                                    {"default download directory", &SettingsValues::downloadDir},
                                    {"play command", &SettingsValues::playCommand},
                                    {"enqueue command", &SettingsValues::enqueueCommand},
                                    {"maximum downloads", &SettingsValues::maxDownloads},
                                    {"show each file once", &SettingsValues::showEachFileOnce},
                                    {"file name template", &SettingsValues::nameTemplate},
                                    {"write tags", &SettingsValues::writeTags},
                                });
  AddEngineSwitches(/*original=*/false, entries);
  return entries;
}

}  // namespace

bool IsSettingEntryName(std::string_view engineKey) {
  const std::string key = "(bool)" + std::string(engineKey);
  for (const ConfigEntry& entry : Entries()) {
    if (!std::holds_alternative<EngineSwitch>(entry.field) && entry.key == key) return true;
  }
  return false;
}

namespace {

std::string BoolText(bool value) {
  return value ? "1" : "0";
}

std::string ValueText(const ConfigField& field, const SettingsValues& values) {
  return std::visit(
      Overloaded{[&](EngineSwitch engine) { return BoolText(values.engineEnabled[engine.engine]); },
                 [&](bool SettingsValues::*member) { return BoolText(values.*member); },
                 [&](int SettingsValues::*member) { return std::to_string(values.*member); },
                 [&](std::string SettingsValues::*member) { return values.*member; }},
      field);
}

// Only a first byte "1" is true, so "true" or an empty value reads as false.
bool ParseBool(std::string_view value) {
  return !value.empty() && value.front() == '1';
}

void StoreValue(const ConfigField& field, std::string_view value, SettingsValues& values) {
  std::visit(Overloaded{[&](EngineSwitch engine) {
                          values.engineEnabled.Set(engine.engine, ParseBool(value));
                        },
                        [&](bool SettingsValues::*member) { values.*member = ParseBool(value); },
                        [&](int SettingsValues::*member) { values.*member = AtoiPrefix(value); },
                        [&](std::string SettingsValues::*member) { values.*member = value; }},
             field);
}

// A switch of an engine this start has no row for (one of an engines.json that is missing
// or faulty today) is kept as written, so that writing the settings does not lose it.
void KeepOtherSwitch(std::string_view entry, std::string_view key, SettingsValues& values) {
  if (!key.starts_with("(bool)")) return;
  for (const std::string& kept : values.otherSwitches) {
    if (std::string_view(kept).starts_with(std::string(key) + "=\"")) return;
  }
  values.otherSwitches.emplace_back(entry);
}

// One line without its LF. The value runs from the first "=\"" to the last quote, so a path
// holding "=" or "\"" comes back whole, and a CR before the LF falls outside the value.
void ApplyLine(std::string_view line, const ConfigTable& entries, SettingsValues& values) {
  const std::size_t open = line.find("=\"");
  if (open == std::string_view::npos) return;
  const std::size_t close = line.rfind('"');
  // The last quote is the opening one: the entry never closes and is dropped.
  if (close == open + 1) return;
  const std::string_view key = line.substr(0, open);
  for (const ConfigEntry& entry : entries) {
    if (key == entry.key) {
      StoreValue(entry.field, line.substr(open + 2, close - open - 2), values);
      return;
    }
  }
  KeepOtherSwitch(line.substr(0, close + 1), key, values);
}

}  // namespace

void ParseConfigText(std::string_view text, SettingsValues& values) {
  const ConfigTable entries = Entries();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    ApplyLine(text.substr(0, end), entries, values);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

namespace {

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// One line of a config.ini text: its bytes before the line end, and the line end itself
// ("\n", "\r\n", a lone "\r" at the text's end, or "").
struct ConfigLine {
  std::string_view body;
  std::string_view end;
};

// Takes the next line off the front of text.
ConfigLine NextLine(std::string_view& text) {
  const std::size_t newline = text.find('\n');
  std::size_t length = newline == std::string_view::npos ? text.size() : newline + 1;
  std::string_view line = text.substr(0, length);
  text.remove_prefix(length);
  std::size_t bodyLength = line.size();
  if (bodyLength > 0 && line[bodyLength - 1] == '\n') --bodyLength;
  if (bodyLength > 0 && line[bodyLength - 1] == '\r') --bodyLength;
  return {line.substr(0, bodyLength), line.substr(bodyLength)};
}

// The entry whose key the line has (the text before its first "=\""), or null.
const ConfigEntry* EntryOfLine(std::string_view body, const ConfigTable& entries) {
  const std::size_t open = body.find("=\"");
  if (open == std::string_view::npos) return nullptr;
  const std::string_view key = body.substr(0, open);
  for (const ConfigEntry& entry : entries) {
    if (key == entry.key) return &entry;
  }
  return nullptr;
}

// What follows an entry's closing quote on its line (a comment, say), kept as it is; "" when
// the entry never closes.
std::string_view AfterTheValue(std::string_view body) {
  const std::size_t open = body.find("=\"");
  const std::size_t close = body.rfind('"');
  if (close == open + 1) return {};
  return body.substr(close + 1);
}

std::string EntryLine(const ConfigEntry& entry, const SettingsValues& values) {
  return entry.key + "=\"" + ValueText(entry.field, values) + "\"";
}

bool IsVelmoraLine(std::string_view body) {
  std::size_t tag = 0;
  for (std::string_view known : {"(bool)", "(int)", "(CString)"}) {
    if (body.starts_with(known)) tag = known.size();
  }
  if (tag == 0) return false;
  const std::size_t open = body.find("=\"", tag);
  return open != std::string_view::npos && open > tag && body.size() >= open + 3 &&
         body.back() == '"';
}

bool IsBlank(std::string_view body) {
  return body.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

}  // namespace

bool IsForeignConfigText(std::string_view text) {
  bool anyContent = false;
  while (!text.empty()) {
    const ConfigLine line = NextLine(text);
    if (IsVelmoraLine(line.body)) return false;
    if (!IsBlank(line.body)) anyContent = true;
  }
  return anyContent;
}

std::string MergeConfigText(std::string_view current, const SettingsValues& values) {
  const ConfigTable entries = Entries();
  std::vector<bool> present(entries.size(), false);
  std::vector<bool> switchPresent(values.otherSwitches.size(), false);
  std::string text;
  text.reserve(current.size() + 256);
  while (!current.empty()) {
    const ConfigLine line = NextLine(current);
    if (const ConfigEntry* entry = EntryOfLine(line.body, entries)) {
      present[static_cast<std::size_t>(entry - entries.data())] = true;
      text += EntryLine(*entry, values);
      text += AfterTheValue(line.body);
    } else {
      for (std::size_t i = 0; i < values.otherSwitches.size(); ++i) {
        if (line.body == values.otherSwitches[i]) switchPresent[i] = true;
      }
      text += line.body;
    }
    text += line.end;
  }
  std::string added;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!present[i]) added += EntryLine(entries[i], values) + "\r\n";
  }
  for (std::size_t i = 0; i < values.otherSwitches.size(); ++i) {
    if (!switchPresent[i]) added += values.otherSwitches[i] + "\r\n";
  }
  // What follows a last line without a line end starts a line of its own.
  if (!added.empty() && !text.empty() && text.back() != '\n') text += "\r\n";
  return text + added;
}

std::string FormatConfigText(const SettingsValues& values) {
  std::string text;
  for (const ConfigEntry& entry : Entries()) {
    text += entry.key + "=\"" + ValueText(entry.field, values) + "\"\r\n";
  }
  for (const std::string& kept : values.otherSwitches) text += kept + "\r\n";
  return text;
}

StartSettings LoadStartSettings(const std::string& path) {
  StartSettings start;
  const ConfigReadResult read = ReadConfigFile(path, start.values);
  switch (read.status) {
    case ConfigReadStatus::Loaded:
      break;
    case ConfigReadStatus::ReadFailed:
      start.readError = read.error;
      break;
    case ConfigReadStatus::OpenFailed:
      start.values = FirstRunSettings();
      start.firstRun = true;
      if (!read.missing) start.openError = read.error;
      break;
  }
  return start;
}

ConfigReadResult ReadConfigFile(const std::string& path, SettingsValues& values) {
  const FileReadResult file = ReadWholeFile(path, {kMaxConfigBytes, kConfigTooLarge});
  if (!file.opened) return {ConfigReadStatus::OpenFailed, file.error, file.missing};
  ParseConfigText(file.text, values);
  if (!file.ok) return {ConfigReadStatus::ReadFailed, file.error};
  return {};
}

std::optional<std::string> WriteConfigFile(const std::string& path, const SettingsValues& values) {
  const FileReadResult current = ReadWholeFile(path, {kMaxConfigBytes, kConfigTooLarge});
  if (current.missing) return ReplaceFileContents(path, FormatConfigText(values));
  // A directory, device or pipe there is refused by the write with its own reason; a file
  // that cannot be read whole keeps what it holds.
  if (!current.opened && !IsRegularFile(path)) {
    return ReplaceFileContents(path, FormatConfigText(values));
  }
  if (!current.ok) return current.error;
  if (IsForeignConfigText(current.text)) return std::string(kForeignConfigRefused);
  return ReplaceFileContents(path, MergeConfigText(current.text, values));
}

}  // namespace velmora
