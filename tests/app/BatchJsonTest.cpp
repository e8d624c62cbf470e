// The batch mode's JSON lines (--json), read back with a JSON parser.
#include <nlohmann/json.hpp>

#include <sstream>

#include "BatchProgram.h"
#include "app/BatchOutput.h"
#include "engines/Engines.h"
#include "support/LoopbackProxy.h"

namespace velmora::testing {
namespace {

using nlohmann::json;

std::vector<json> ParseLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream stream(out);
  std::string line;
  while (std::getline(stream, line)) {
    EXPECT_NO_THROW(lines.push_back(json::parse(line))) << line;
  }
  EXPECT_TRUE(out.empty() || out.back() == '\n') << "every line ends in LF";
  return lines;
}

// A JSON line in the form the text output gives the same item.
std::string AsTextLine(const json& line) {
  if (!line.contains("title")) {
    return EscapeBatchField(line.at("term").get<std::string>() + " (" +
                            std::to_string(line.at("accepted").get<int>()) + "/" +
                            std::to_string(line.at("found").get<int>()) + ")");
  }
  const json& length = line.at("length");
  return "\t" + (length.is_null() ? std::string("-1") : std::to_string(length.get<int>())) + "\t" +
         EscapeBatchField(line.at("title").get<std::string>()) + "\t" +
         EscapeBatchField(line.at("url").get<std::string>());
}

bool IsEngineKey(const json& engine) {
  for (int index = 0; index < EngineCount(); ++index) {
    if (engine == std::string(EngineKey(index))) return true;
  }
  return false;
}

// The demo's JSON lines carry the kept text output's items, in its order, and each hit the
// engine that found it; with --export the playlist is written all the same.
TEST(BatchJsonDemoTest, TheDemoRunGivesTheKeptOutputsItemsAsJsonLines) {
  TempDir dir;
  const Outcome outcome = RunDemo(dir, {"--json", "--export", "demo.m3u"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::string asText;
  std::string term;
  for (const json& line : ParseLines(outcome.out)) {
    asText += AsTextLine(line) + "\n";
    if (!line.contains("title")) {
      term = line.at("term").get<std::string>();
      continue;
    }
    EXPECT_EQ(line.at("term"), term) << "a hit names the term above it";
    EXPECT_TRUE(IsEngineKey(line.at("engine"))) << line.dump();
    EXPECT_TRUE(line.at("length").is_null() || line.at("length").get<int>() > 0);
  }
  EXPECT_EQ(asText, ReadFile(VELMORA_SOURCE_DIR "/tests/app/data/demo-batch.txt"));
  EXPECT_EQ(ReadFile(dir.File("demo.m3u")),
            ReadFile(VELMORA_SOURCE_DIR "/tests/app/data/demo.m3u"));
}

// Quotes, backslashes and control bytes are escaped; a Windows-1252 title or list reads as
// the window shows it, in UTF-8; an unknown length (every one of this engine's) is null.
TEST_F(BatchModeTest, JsonLinesEscapeEveryTextAndReadWindows1252AsTheWindowDoes) {
  LoopbackProxy pages([](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "#EXTM3U\n"
        "#EXTINF:-1,Say \"Hi\"\r \\ C:\\x\t\x01\x1F\n"
        "http://f.example/a.mp3\n"
        "#EXTINF:-1,Caf\xC3\xA9 \xE2\x82\xAC\n"
        "http://f.example/b.mp3\n"
        "#EXTINF:-1,Caf\xE9 \x93quoted\x94\n"
        "http://f.example/c\xE9.mp3\n",
        "audio/x-mpegurl");
  });
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {false, false, false, true};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Caf\xE9\r\n");

  const Outcome outcome =
      RunThrough(QString::fromStdString(pages.Url()), {"--batch", "list.txt", "--json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string engine = "\"engine\":\"" + std::string(EngineKey(BlogPlaylists)) + "\"}\n";
  EXPECT_EQ(
      outcome.out,
      "{\"term\":\"Caf\xC3\xA9\",\"found\":3,\"accepted\":3}\n"
      "{\"term\":\"Caf\xC3\xA9\",\"title\":\"Say \\\"Hi\\\"\\r \\\\ C:\\\\x\\t\\u0001\\u001f\","
      "\"length\":null,\"url\":\"http://f.example/a.mp3\"," +
          engine +
          "{\"term\":\"Caf\xC3\xA9\",\"title\":\"Caf\xC3\xA9 \xE2\x82\xAC\",\"length\":null,"
          "\"url\":\"http://f.example/b.mp3\"," +
          engine +
          "{\"term\":\"Caf\xC3\xA9\",\"title\":\"Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D\","
          "\"length\":null,\"url\":\"http://f.example/c\xC3\xA9.mp3\"," +
          engine);
  const std::vector<json> lines = ParseLines(outcome.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].at("title"), "Say \"Hi\"\r \\ C:\\x\t\x01\x1F");
}

}  // namespace
}  // namespace velmora::testing
