#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/Settings.h"

namespace velmora {

inline constexpr char kConfigFileName[] = "config.ini";
// Why WriteConfigFile refuses another program's config.ini.
inline constexpr char kForeignConfigRefused[] =
    "it is not Velmora's settings file, so it is left as it is";

// Applies the entries found in config text to values; fields whose key does not occur keep
// what they had. One entry per line: the key, "=\"", the value, "\"". The value runs from the
// first "=\"" of the line to the last "\"" before the line end, so it may itself hold "=" and
// "\"". Lines end in LF or CR LF. Keys match as whole, case-sensitive texts; lines without
// a known key, and entries without a closing quote, are skipped. A bool is true exactly when
// its value starts with "1", an int is read with AtoiPrefix; of a key given twice the later wins.
void ParseConfigText(std::string_view text, SettingsValues& values);

// Every entry in its fixed order, each ended by CR LF: the ten older versions wrote, the two
// player commands, the download limit and "show each file once", then a switch for each
// engine added to the table since.
std::string FormatConfigText(const SettingsValues& values);

// The text that replaces current (a config.ini as it is now) so that every line of it
// Velmora does not know stays byte for byte where it is, its line end (LF, CR LF or none)
// included: comments, blank lines, other programs' entries, switches of engines this start
// lacks. Each line whose key is one of the entries' takes the entry's value in its place,
// keeping what follows its closing quote and its line end; the entries current lacks follow in
// their fixed order, each ended by CR LF, and then the kept switches of values.otherSwitches that
// current has no line of. An empty current gives FormatConfigText(values). Pure.
std::string MergeConfigText(std::string_view current, const SettingsValues& values);

// Whether text is another program's file: it has a line that is not blank, and none of its
// lines is in Velmora's form, a type tag ("(bool)", "(int)" or "(CString)"), a key, "="",
// a value and a closing """ (a CR before the line end allowed). Such a file is never
// rewritten. An empty file, or one of blank lines, is no one's and may be. Pure.
bool IsForeignConfigText(std::string_view text);

// Whether an engine switch of this name would share its key text with one of the settings'
// own entries ("(bool)save mp3 files only"), so that neither could be told apart.
bool IsSettingEntryName(std::string_view engineKey);

enum class ConfigReadStatus {
  Loaded,  // the file was read whole and applied
  // no file could be opened as a file (missing, locked, unreadable, a directory or device,
  // larger than 1 MiB): the first-run path
  OpenFailed,
  ReadFailed,  // opened but a read failed part-way; what was read before is applied
};

struct ConfigReadResult {
  ConfigReadStatus status = ConfigReadStatus::Loaded;
  std::string error;     // the system's reason when status is not Loaded
  bool missing = false;  // OpenFailed because there is no file at all
};

// Reads the config.ini at path into values. A file larger than 1 MiB (the entries take a few
// hundred bytes) is refused unread, as "config.ini is larger than 1 MiB", and counts as not
// opened.
ConfigReadResult ReadConfigFile(const std::string& path, SettingsValues& values);

// The settings to start with from the config.ini at path.
struct StartSettings {
  SettingsValues values;  // a key the file lacks keeps its field's initial value
  bool firstRun = false;  // no file could be opened: values are FirstRunSettings()
  // Why a file that is there could not be opened (a first run all the same); "" when it was
  // opened or when there is no file at all.
  std::string openError;
  std::string readError;  // the system's reason when the file opened but was not read whole
};
StartSettings LoadStartSettings(const std::string& path);

// Replaces the file at path with the values merged into what it holds now
// (MergeConfigText), without ever leaving it truncated; a missing file gets
// FormatConfigText(values). A file that is there but cannot be read whole (a directory, one
// larger than 1 MiB, one the user may not read) or that is another program's
// (IsForeignConfigText) is refused untouched, since rewriting it would lose what it holds.
// Returns the reason when writing failed or was refused; the old file then stays as it was.
// Creates no folder.
std::optional<std::string> WriteConfigFile(const std::string& path, const SettingsValues& values);

}  // namespace velmora
