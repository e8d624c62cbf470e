#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engines/Engines.h"

namespace velmora {

// The file beside config.ini that adds engines to the built-in ones.
inline constexpr char kEngineFileName[] = "engines.json";

// The engine table a start makes, and what was wrong with the file it was made from: each
// problem a sentence naming the file and the line ("engines.json, line 4: ..."), for the
// window's message or the batch mode's stderr. The file's own texts quoted in a problem are
// escaped as the batch output's fields are (EscapeBatchField), so a problem is one line
// without control bytes.
struct EngineTableResult {
  std::vector<Engine> engines;
  std::vector<std::string> problems;
};

// The engine table from an engines.json text (a UTF-8 byte order mark at its start allowed),
// {"engines": [{"key", "label", "url", "reader", and for an archive reader optionally
// "item_url" and "file_url", for an openverse reader optionally "client_id" and
// "client_secret" together}, ...]}, laid over builtIn: an entry whose key names a built-in
// engine beyond the original four takes its row; any other entry is added after the rows. A
// text that is not JSON, or not such an object, leaves builtIn as it is (the problem names
// the line of the fault); an entry that lacks a field, names an unknown reader, would replace
// an original engine, repeats a key or has a key config.ini cannot hold is left out; each is
// a problem. Unknown fields are ignored. Pure.
EngineTableResult ApplyEngineFile(std::string_view text, std::vector<Engine> builtIn,
                                  std::string_view fileName = kEngineFileName);

// The built-in engines with those of the engines.json in dir (the settings' folder,
// ChooseConfigPlace); no file is no problem, one that cannot be read is one.
EngineTableResult LoadEngineTable(const std::string& dir);

}  // namespace velmora
