#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engines/EngineDomains.h"
#include "engines/EngineIndex.h"
#include "engines/HttpAnswer.h"
#include "engines/PageParsers.h"
#include "engines/QueryUrl.h"
#include "engines/ReaderTable.h"

namespace velmora {

// Where the title shown for a hit comes from.
enum class HitTitle {
  FromLink,          // the file name at the end of the link: the page gives no title
  FromPage,          // the title the page gives beside the link, even an empty one
  FromPageElseLink,  // the page's title, or the link's file name where the page gives none
};

// Everything that differs from one engine to the next. The original four engines have their
// URLs made in code (resultUrl); the others fill their URL forms, in which "{query}" stands
// for the term as the reader's service reads it, percent-encoded (WriteServiceQuery: for an
// archive reader its words escaped and grouped), and, for an archive reader, "{identifier}"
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
  // The limits its service publishes for clients like this one: they pace its requests until
  // the service's answers announce limits of their own (DocumentedPaceOf).
  std::vector<RateLimit> documentedPace;
  // The user's application credentials at the service (engines.json's "client_id" and
  // "client_secret"), for a token its requests carry; empty for none.
  std::string clientId;
  std::string clientSecret;
};

// The published rate limits of the service a URL form's host names, for the services this
// program knows: Openverse's anonymous limits (api.openverse.org), Jamendo's free plan
// (api.jamendo.com); none for any other host (the Internet Archive publishes no figure).
std::vector<RateLimit> DocumentedPaceOf(const std::string& urlForm);

// The engines built into the program, in the order of the requests made for each term, which
// is also the order of their boxes in the Options dialog and, the original ones and the others
// apart, of their switches in config.ini: the original four (their rows are named by EngineIndex;
// both TrackIndex engines read the same page layout and differ in the query they send), then the
// open audio services, off until the user ticks them.
std::vector<Engine> BuiltInEngines();

// Whether the engine is one of the original four: its URL is made in code and its answers are
// read by a page reader (ReaderTable.h), its request is plain, its switch is among
// config.ini's first entries and engines.json may not replace its row. Only BuiltInEngines()
// makes such rows; an engine of engines.json never is one.
bool IsOriginalEngine(const Engine& engine);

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
