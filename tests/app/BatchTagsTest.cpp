// The batch mode's downloads named by a template and tagged from their sources, through the
// catalogue server's service hosts as the demo's engines.json points them.
#include <QProcess>
#include <QProcessEnvironment>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CatalogueServer.h"
#include "config/ConfigFile.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

class BatchTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    WriteFile(dir.File("engines.json"), ReadFile(VELMORA_SOURCE_DIR "/scripts/demo/engines.json"));
  }

  // config.ini of a first run with the given switches alone on.
  void SwitchOn(const std::vector<int>& original, const std::vector<std::string>& keys) {
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = {false, false, false, false};
    for (const int engine : original) values.engineEnabled.Set(engine, true);
    std::string text = FormatConfigText(values);
    for (const std::string& key : keys) text += "(bool)" + key + "=\"1\"\r\n";
    WriteFile(dir.File("config.ini"), text);
  }

  Outcome Run(const QStringList& arguments,
              const QString& program = QString::fromLatin1(VELMORA_EXECUTABLE)) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("http_proxy", QString("http://127.0.0.1:%1").arg(server.Port()));
    env.remove("no_proxy");
    env.remove("DISPLAY");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, QStringList{"--batch", "terms.txt"} + arguments);
    EXPECT_TRUE(process.waitForFinished(180000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
  }

  // Every file under the folder, by its path there.
  std::map<std::string, std::string> Files(const std::string& folder) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.File(folder))) {
      if (entry.is_regular_file()) {
        files[fs::relative(entry.path(), dir.File(folder)).string()] = entry.path().string();
      }
    }
    return files;
  }

  TempDir dir;
  catalogue::CatalogueServer server{catalogue::ServerOptions{}};
};

std::string Tag(const std::string& path, const char* key) {
  const TagLib::FileRef file(path.c_str(), false);
  return file.isNull() ? "(no file)" : file.file()->properties()[key].toString().to8Bit(true);
}

// Each service's file lands in its artist's folder, named by its title ("/" a blank there),
// and carries the source's own texts: the artist and title as written, its page and licence.
TEST_F(BatchTagsTest, ServiceHitsArriveInArtistFoldersTaggedWithTheirLicences) {
  WriteFile(dir.File("terms.txt"), "Night/Day Shift\r\nHarbour Lights\r\n");
  SwitchOn({}, {"openverse", "archive", "jamendo"});
  const Outcome outcome =
      Run({"--download", "got", "--name-template", "{artist}/{title}", "--tags", "--quiet"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::map<std::string, std::string> files = Files("got");
  ASSERT_FALSE(files.empty());
  bool sawSlash = false;
  bool sawAttribution = false;
  bool sawArchivePage = false;
  for (const auto& [name, path] : files) {
    SCOPED_TRACE(name);
    const std::size_t slash = name.find('/');
    ASSERT_NE(slash, std::string::npos) << "every service names its artist";
    EXPECT_EQ(name.substr(0, slash), Tag(path, "ARTIST"));
    // The same song from another service gets " (2)": the name's stem is its title's.
    std::string stem = name.substr(slash + 1, name.size() - slash - 1 - 4);
    if (stem.ends_with(")")) stem.erase(stem.rfind(" ("));
    const std::string title = Tag(path, "TITLE");
    std::string cleaned = title;
    std::replace(cleaned.begin(), cleaned.end(), '/', ' ');
    EXPECT_EQ(stem, cleaned);
    sawSlash = sawSlash || title.find('/') != std::string::npos;
    EXPECT_TRUE(Tag(path, "COPYRIGHTURL").starts_with("http")) << Tag(path, "COPYRIGHTURL");
    EXPECT_TRUE(Tag(path, "AUDIOSOURCEWEBPAGE").starts_with("https://"));
    sawAttribution =
        sawAttribution || Tag(path, "ATTRIBUTION").ends_with("is licensed under CC BY 4.0.");
    sawArchivePage = sawArchivePage ||
                     Tag(path, "AUDIOSOURCEWEBPAGE").starts_with("https://archive.org/details/");
  }
  EXPECT_TRUE(sawSlash) << "\"Night/Day Shift\" is the source's text, in the tag";
  EXPECT_TRUE(sawAttribution) << "Openverse's attribution";
  EXPECT_TRUE(sawArchivePage) << "the Archive item's page";
  EXPECT_TRUE(files.contains("The Quiet Orchards/Night Day Shift.mp3"));

  // --no-tags: the files as the server sent them, under the same names.
  fs::remove_all(dir.File("got"));
  const Outcome plain =
      Run({"--download", "got", "--name-template", "{artist}/{title}", "--no-tags", "--quiet"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  const std::map<std::string, std::string> untagged = Files("got");
  EXPECT_EQ(untagged.size(), files.size());
  for (const auto& [name, path] : untagged) {
    EXPECT_FALSE(ReadFile(path).starts_with("ID3")) << name;
  }
}

// The programs without their tags module beside them, as a broken install has them: every
// file still arrives, as the server sent it, with a note that says why it has no tags.
TEST_F(BatchTagsTest, WithoutTheTagsModuleFilesArriveUntaggedWithANote) {
  WriteFile(dir.File("terms.txt"), "Marlow Vance\r\n");
  SwitchOn({0}, {});
  const fs::path built = fs::path(VELMORA_EXECUTABLE).parent_path();
  const fs::path programs = dir.File("programs");
  fs::create_directories(programs);
  for (const char* program : {"velmora", "velmora-batch"}) {
    fs::copy_file(built / program, programs / program);
    fs::permissions(programs / program, fs::perms::owner_all);
  }
  const Outcome outcome =
      Run({"--download", "got", "--tags"}, QString::fromStdString(programs / "velmora"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::map<std::string, std::string> files = Files("got");
  ASSERT_FALSE(files.empty()) << outcome.err;
  for (const auto& [name, path] : files) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadFile(path).starts_with("ID3"));
    EXPECT_EQ(Tag(path, "ARTIST"), "");
    const std::string note =
        "got/" + name + ": tags not written: the tag module cannot be loaded (";
    EXPECT_NE(outcome.err.find(note), std::string::npos) << outcome.err;
  }
}

// A library an older version downloaded keeps its names ("%26" as it stood): --download finds
// the file there and asks for it no more.
TEST_F(BatchTagsTest, AFileUnderTheNameAnOlderVersionGaveIsAlreadyThere) {
  WriteFile(dir.File("terms.txt"), "Marlow Vance\r\n");
  SwitchOn({0}, {});
  fs::create_directories(dir.File("got"));
  WriteFile(dir.File("got/Marlow Vance - Salt %26 Ember.mp3"), "kept");
  const Outcome outcome = Run({"--download", "got"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_FALSE(fs::exists(dir.File("got/Marlow Vance - Salt & Ember.mp3")));
  EXPECT_EQ(ReadFile(dir.File("got/Marlow Vance - Salt %26 Ember.mp3")), "kept");
  EXPECT_NE(outcome.err.find(" 1 skipped,"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace velmora::testing
