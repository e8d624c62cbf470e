#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engines/EngineDomains.h"
#include "engines/EngineIndex.h"
#include "engines/PageParsers.h"
#include "engines/QueryUrl.h"

namespace velmora {

// Where the title shown for a hit comes from.
enum class HitTitle {
  FromLink,          // the file name at the end of the link: the page gives no title
  FromPage,          // the title the page gives beside the link, even an empty one
  FromPageElseLink,  // the page's title, or the link's file name where the page gives none
};

// Where an engine's on/off switch sits in config.ini.
enum class SwitchPlace {
  // Among the first entries, where every config.ini has kept the four original engines.
  Leading,
  // After every other entry, so the entries older versions wrote keep their places and bytes.
  Trailing,
};

// How an engine's answers are read, and so how its requests are made.
enum class Reader {
  MetaSearch,    // the original engines' page formats, URLs made in code
  TrackIndex,    //
  BlogPlaylist,  //
  Openverse,     // a JSON audio search
  Archive,       // a JSON search of items, then each item's file list
  Jamendo,       // a JSON track search
  Links,         // an HTML page whose links to audio files are the hits
};

// Everything that differs from one engine to the next. The original four engines have their
// URLs made in code (resultUrl); the others fill their URL forms, in which "{query}" stands
// for the term percent-encoded (PercentEncodeQuery), and, for an archive reader, "{identifier}"
// and "{name}" for an item and its file.
struct Engine {
  std::string configName;    // its on/off entry's name in config.ini (after "(bool)")
  std::string optionsLabel;  // the text of its check box in the Options dialog
  Reader reader = Reader::MetaSearch;
  UrlForm resultUrl = nullptr;  // the original engines only
  std::string urlForm;          // the others' page of results
  std::string itemUrlForm;      // an archive engine's item metadata
  std::string fileUrlForm;      // an archive engine's file links
  HitTitle hitTitle = HitTitle::FromPageElseLink;
  bool firstRunEnabled = false;  // whether a first run (no config.ini) asks it
  SwitchPlace switchPlace = SwitchPlace::Trailing;
};

// The engines built into the program, in the order of the requests made for each term, which
// is also the order of their boxes in the Options dialog and, within each SwitchPlace, of
// their entries in config.ini: the original four (their rows are named by EngineIndex; both
// TrackIndex engines read the same page layout and differ in the query they send), then the
// open audio services, off until the user ticks them.
std::vector<Engine> BuiltInEngines();

// The page reader of an original engine's format; nullptr for an engine of another reader.
PageReader OriginalPageReader(const Engine& engine);

// Whether the engine is one of the original four, whose rows nothing may replace.
bool IsOriginalEngine(std::string_view configName);

// The engine table the program runs with: BuiltInEngines() until SetEngineTable gives it the
// table made at start (the built-in engines with those of engines.json). Set before any
// window opens or any search runs, never while a search runs; read-only from any thread then.
const std::vector<Engine>& EngineTable();
void SetEngineTable(std::vector<Engine> engines);

int EngineCount();

// The engine at index, or nullptr for an index outside the table (an index that came from
// outside the program, say a fuzzer's byte).
const Engine* FindEngine(int index);

// The Options label and the config.ini name of the engine at index, as a hit's source is
// shown and written; "" for an index outside the table (a hit of no engine).
std::string_view EngineLabel(int index);
std::string_view EngineKey(int index);

}  // namespace velmora
