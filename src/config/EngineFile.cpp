#include "config/EngineFile.h"

#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/FileIo.h"
#include "config/ConfigFile.h"
#include "ui/FieldEscapes.h"

namespace velmora {
namespace {

namespace od = simdjson::ondemand;

// A list of a few engines takes a few kilobytes; a larger file is none a user wrote by hand.
constexpr std::uint64_t kMaxEngineFileBytes = 1024 * 1024;
constexpr char kEngineFileTooLarge[] = "the file is larger than 1 MiB";

// The archive reader's item and file addresses where an entry gives none: the service's own.
constexpr char kArchiveItemUrl[] = "https://archive.org/metadata/{identifier}";
constexpr char kArchiveFileUrl[] = "https://archive.org/download/{identifier}/{name}";

// The line, counted from 1, of the byte at offset in text.
int LineAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// The text without the UTF-8 byte order mark some editors start a file with.
std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The line of a fault that simdjson finds in its first pass over the whole text, before any
// value is read: bytes that are no UTF-8, a control byte inside a string, a string that is
// never closed. That pass is asked of ever longer beginnings of the text, each ending where a
// line does, and the first beginning it fails on ends with the faulty line (bisected: a
// beginning that holds the fault fails, and none of valid JSON can, since no valid string
// spans a line break).
int FirstPassFaultLine(std::string_view text) {
  std::vector<std::size_t> lineEnds;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    lineEnds.push_back(at);
  }
  lineEnds.push_back(text.size());
  const auto failsUpTo = [&](std::size_t end) {
    const simdjson::padded_string beginning(text.substr(0, end));
    od::parser parser;
    od::document document;
    const simdjson::error_code error = parser.iterate(beginning).get(document);
    return error != simdjson::SUCCESS && error != simdjson::EMPTY;
  };
  std::size_t low = 0;
  std::size_t high = lineEnds.size() - 1;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (failsUpTo(lineEnds[middle])) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return static_cast<int>(low) + 1;
}

// A file's text as a problem quotes it: escaped as the batch output escapes a field, so that
// no key or name of the file can start a line of its own on standard error or send control
// bytes to a terminal.
std::string Quoted(std::string_view text) {
  return "\"" + EscapeBatchField(text) + "\"";
}

class EngineFileReader {
 public:
  EngineFileReader(std::string_view text, std::string_view fileName, EngineTableResult& result)
      : text_(WithoutByteOrderMark(text)), fileName_(fileName), result_(result) {}

  void Read() {
    // simdjson needs spare bytes after the text, hence the copy. Offsets into the copy are equally
    // offsets into text_, which LineOf and FaultLine rely on.
    const simdjson::padded_string json(text_);
    if (!Valid(json)) return;
    od::parser parser;
    od::document document;
    od::object root;
    od::array entries;
    // Each get yields an error code, nonzero on failure, so the chain stops at the first step that
    // fails.
    if (parser.iterate(json).get(document) || document.get_object().get(root) ||
        root.find_field_unordered("engines").get_array().get(entries)) {
      Problem(1, "the file holds no \"engines\" list");
      return;
    }
    for (auto element : entries) {
      od::value entry;
      if (element.get(entry)) return;  // a valid document: cannot happen
      // The line is taken before ReadEntry opens the object, because reading moves the parser's
      // position onward.
      ReadEntry(entry, LineOf(json, entry));
    }
  }

 private:
  // A full parse first, so that a fault anywhere is found before any entry is taken; its line
  // is where a second, lazy pass over the text stops.
  bool Valid(const simdjson::padded_string& json) {
    simdjson::dom::parser parser;
    simdjson::dom::element ignored;
    const simdjson::error_code error = parser.parse(json).get(ignored);
    if (!error) return true;
    Problem(FaultLine(json),
            std::string("the file is not valid JSON (") + simdjson::error_message(error) + ")");
    return false;
  }

  int FaultLine(const simdjson::padded_string& json) {
    od::parser parser;
    od::document document;
    if (parser.iterate(json).get(document)) return FirstPassFaultLine(text_);
    if (WalkValue(document.get_value(), 0)) return LineAt(text_, text_.size());
    const char* at = nullptr;
    if (document.current_location().get(at)) return LineAt(text_, text_.size());
    return LineAt(text_, static_cast<std::size_t>(at - json.data()));
  }

  // Touches every value, so that the lazy pass meets the fault; false where it did.
  static bool WalkValue(simdjson::simdjson_result<od::value> result, int depth) {
    od::value value;
    od::json_type type;
    // The depth limit bounds the recursion. It cannot turn down a valid file, since this walk runs
    // only after the full parse has failed.
    if (result.get(value) || value.type().get(type) || depth > 256) return false;
    switch (type) {
      case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object)) return false;
        for (auto field : object) {
          std::string_view key;
          if (field.unescaped_key().get(key) || !WalkValue(field.value(), depth + 1)) return false;
        }
        return true;
      }
      case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array)) return false;
        for (auto element : array) {
          if (!WalkValue(element, depth + 1)) return false;
        }
        return true;
      }
      // The lazy parser checks a scalar's content only when it is converted, so strings, numbers
      // and booleans are read here although their values are dropped.
      case od::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text);
      }
      case od::json_type::number: {
        double number;
        return !value.get_double().get(number);
      }
      case od::json_type::boolean: {
        bool flag;
        return !value.get_bool().get(flag);
      }
      case od::json_type::null:
        return value.is_null();
    }
    return false;
  }

  int LineOf(const simdjson::padded_string& json, od::value& entry) {
    const char* at = nullptr;
    if (entry.current_location().get(at)) return 1;
    return LineAt(text_, static_cast<std::size_t>(at - json.data()));
  }

  void Problem(int line, const std::string& what) {
    result_.problems.push_back(std::string(fileName_) + ", line " + std::to_string(line) + ": " +
                               what);
  }

  // A field's text; nothing when it is absent or not a string.
  static std::optional<std::string> TextField(od::object& object, std::string_view name) {
    std::string_view text;
    if (object.find_field_unordered(name).get_string().get(text)) return std::nullopt;
    return std::string(text);
  }

  void ReadEntry(od::value& value, int line) {
    od::object object;
    if (value.get_object().get(object)) {
      Problem(line, "an entry is not an object");
      return;
    }
    Engine engine;
    std::optional<std::string> fields[4];
    const char* names[] = {"key", "label", "url", "reader"};
    for (int i = 0; i < 4; ++i) fields[i] = TextField(object, names[i]);
    const std::string key = fields[0].value_or("");
    const std::string named = fields[0] ? "the entry " + Quoted(key) : "the entry";
    for (int i = 0; i < 4; ++i) {
      if (!fields[i] || fields[i]->empty()) {
        Problem(line, named + " has no \"" + names[i] + "\"");
        return;
      }
    }
    const ReaderRow* reader = ReaderNamed(*fields[3]);
    if (reader == nullptr) {
      Problem(line, named + " names an unknown reader " + Quoted(*fields[3]));
      return;
    }
    engine.configName = key;
    engine.optionsLabel = *fields[1];
    engine.urlForm = *fields[2];
    engine.reader = reader->reader;
    engine.documentedPace = DocumentedPaceOf(engine.urlForm);
    if (engine.reader == Reader::Archive) {
      engine.itemUrlForm = TextField(object, "item_url").value_or(kArchiveItemUrl);
      engine.fileUrlForm = TextField(object, "file_url").value_or(kArchiveFileUrl);
    }
    if (const std::optional<std::string> fault = ReadCredentials(object, engine)) {
      Problem(line, named + " " + *fault);
      return;
    }
    if (ReplacesOriginalEngine(engine.configName)) {
      Problem(line, named + " would replace one of the original engines");
      return;
    }
    if (const std::optional<std::string> fault = EntryFault(engine)) {
      Problem(line, named + " " + *fault);
      return;
    }
    Place(std::move(engine), line, named);
  }

  // An Openverse reader's application credentials, both or neither; the secret is never
  // quoted in a problem.
  static std::optional<std::string> ReadCredentials(od::object& object, Engine& engine) {
    const std::optional<std::string> id = TextField(object, "client_id");
    const std::optional<std::string> secret = TextField(object, "client_secret");
    if (!id && !secret) return std::nullopt;
    if (engine.reader != Reader::Openverse) {
      return "has a \"client_id\" or \"client_secret\", which only an openverse reader takes";
    }
    if (!id || id->empty() || !secret || secret->empty()) {
      return "needs both a \"client_id\" and a \"client_secret\", or neither";
    }
    engine.clientId = *id;
    engine.clientSecret = *secret;
    return std::nullopt;
  }

  // Whether the row the key would take is an original engine's: an entry never replaces one.
  bool ReplacesOriginalEngine(std::string_view key) const {
    return std::any_of(result_.engines.begin(), result_.engines.end(), [&](const Engine& row) {
      return row.configName == key && IsOriginalEngine(row);
    });
  }

  // What else makes an entry unusable, beyond its fields being there.
  static std::optional<std::string> EntryFault(const Engine& engine) {
    if (!KeyFitsConfig(engine.configName) || IsSettingEntryName(engine.configName)) {
      return "has a key config.ini cannot hold as a switch of its own";
    }
    for (const std::string* url : {&engine.urlForm, &engine.itemUrlForm, &engine.fileUrlForm}) {
      if (!url->empty() && !IsWebAddress(*url)) {
        return "has an address that is not http or https: " + Quoted(*url);
      }
    }
    return std::nullopt;
  }

  // config.ini holds one "(bool)KEY="1"" per line: a key must not end its line or its name.
  static bool KeyFitsConfig(std::string_view key) {
    return std::none_of(key.begin(), key.end(), [](char c) {
      // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and refuse
      // keys with accented letters.
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"' || c == '=';
    });
  }

  static bool IsWebAddress(std::string_view url) {
    auto startsWith = [&](std::string_view scheme) {
      if (url.size() < scheme.size()) return false;
      for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i])
          return false;
      }
      return true;
    };
    return startsWith("http://") || startsWith("https://");
  }

  // A built-in row beyond the original four takes the entry; a key the file used already is a
  // problem; any other entry comes after the rows.
  void Place(Engine engine, int line, const std::string& named) {
    // The file's keys are kept apart from the table's rows, because meeting a built-in key means
    // replacement but meeting an earlier entry's key is a problem. Entries refused before this
    // point leave no key behind, so a later entry may still use it.
    if (std::find(fileKeys_.begin(), fileKeys_.end(), engine.configName) != fileKeys_.end()) {
      Problem(line, named + " repeats the key of an earlier entry");
      return;
    }
    fileKeys_.push_back(engine.configName);
    for (Engine& row : result_.engines) {
      if (row.configName == engine.configName) {
        // The entry takes over the row's position, so engine indexes, and the switches kept by
        // them, still point at the same key.
        row = std::move(engine);
        return;
      }
    }
    result_.engines.push_back(std::move(engine));
  }

  std::string_view text_;
  std::string_view fileName_;
  EngineTableResult& result_;
  std::vector<std::string> fileKeys_;
};

}  // namespace

EngineTableResult ApplyEngineFile(std::string_view text, std::vector<Engine> builtIn,
                                  std::string_view fileName) {
  EngineTableResult result;
  result.engines = std::move(builtIn);
  // An exception, such as a failed allocation, becomes a problem without a line number. Rows
  // placed before it stay in the result.
  try {
    EngineFileReader(text, fileName, result).Read();
  } catch (const std::exception& error) {
    result.problems.push_back(std::string(fileName) + ": " + error.what());
  }
  return result;
}

EngineTableResult LoadEngineTable(const std::string& dir) {
  const FileReadResult read =
      ReadWholeFile(JoinPath(dir, kEngineFileName), {kMaxEngineFileBytes, kEngineFileTooLarge});
  if (read.missing) return {BuiltInEngines(), {}};
  if (!read.ok) {
    return {BuiltInEngines(), {std::string(kEngineFileName) + " cannot be read: " + read.error}};
  }
  return ApplyEngineFile(read.text, BuiltInEngines());
}

}  // namespace velmora
