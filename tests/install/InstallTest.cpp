// "cmake --install" of this build into a staging directory (DESTDIR), as a packager runs it,
// and into a prefix of its own; the installed menu entry, metainfo and manual page checked
// with the desktop's own tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CatalogueServer.h"
#include "app/HelpText.h"
#include "app/VelmoraVersion.h"
#include "config/ConfigFile.h"
#include "support/TempDir.h"

// POSIX leaves it to the program to declare environ, which RunProgram copies for the child.
extern char** environ;

namespace velmora {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A status of -1 means that the program did not start or did not exit by itself, for example when
// a signal ended it, so it can't be mistaken for an exit code.
struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program found on PATH with an argument vector; its output goes to a file in dir.
Outcome RunProgram(const std::vector<std::string>& command, const TempDir& dir,
                   const std::vector<std::string>& extraEnvironment = {}) {
  const std::string outputPath = dir.File("output.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added: descriptor 1 is opened on the file first, then 2
  // is made a copy of it. The other way round, standard error would keep the test's own output.
  // O_TRUNC clears the text of an earlier run in the same dir.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  // The extra entries come first, so a lookup that takes the first match finds them ahead of an
  // inherited variable of the same name.
  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  // The pointers are taken after the string vectors are complete, since growth could move the
  // strings and leave the pointers dangling. Both lists need a closing nullptr.
  std::vector<char*> envp, argv;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments(command);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  Outcome outcome;
  // posix_spawnp returns 0 or an error number. waitpid then blocks until the child ends, so the
  // output file is complete when it is read below.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wait = 0;
    if (waitpid(pid, &wait, 0) == pid && WIFEXITED(wait)) outcome.status = WEXITSTATUS(wait);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.output = ReadFile(outputPath);
  return outcome;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  // Walks the entries between colons. For "/a::/b" start goes 0, 3, 4 and then 7, past the size of
  // 6, which ends the loop; the empty entry at 3 is skipped by end > start. An unset PATH gives
  // one empty entry and so false.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Each test installs afresh into its own stage. The captured output goes to logs, because a file
// in stage would show up in the list of installed files.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Outcome install =
        RunProgram({VELMORA_CMAKE_COMMAND, "--install", VELMORA_BUILD_DIR, "--prefix", "/usr"},
                   logs, {"DESTDIR=" + stage.path()});
    ASSERT_EQ(install.status, 0) << install.output;
  }

  std::string Staged(const std::string& path) const { return stage.path() + path; }

  TempDir stage;
  TempDir logs;
};

constexpr const char* kAppId = kVelmoraAppId;

std::string DesktopEntry() {
  return std::string("/usr/share/applications/") + kAppId + ".desktop";
}
std::string Icon() {
  return std::string("/usr/share/icons/hicolor/scalable/apps/") + kAppId + ".svg";
}
std::string Metainfo() {
  return std::string("/usr/share/metainfo/") + kAppId + ".metainfo.xml";
}
constexpr char kManPage[] = "/usr/share/man/man1/velmora.1";

// Every file under root, as paths from root, sorted.
std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> installed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) installed.push_back(entry.path().string().substr(root.size()));
  }
  std::sort(installed.begin(), installed.end());
  return installed;
}

TEST_F(InstallTest, InstallsTheProgramsItsMenuEntryIconMetainfoAndManualOnly) {
  EXPECT_EQ(access(Staged("/usr/bin/velmora").c_str(), X_OK), 0);
  EXPECT_EQ(access(Staged("/usr/libexec/velmora/velmora-batch").c_str(), X_OK), 0);
  EXPECT_EQ(access(Staged("/usr/libexec/velmora/velmora-gui").c_str(), X_OK), 0);
  EXPECT_NE(ReadFile(Staged(Icon())).find("<svg"), std::string::npos);
  EXPECT_EQ(FilesUnder(stage.path()), (std::vector<std::string>{
                                          "/usr/bin/velmora",
                                          "/usr/libexec/velmora/velmora-batch",
                                          "/usr/libexec/velmora/velmora-gui",
                                          "/usr/libexec/velmora/velmora-tags.so",
                                          DesktopEntry(),
                                          Icon(),
                                          "/usr/share/man/man1/velmora.1",
                                          Metainfo(),
                                      }))
      << "the catalogue server, tests and benchmarks stay in the build";
}

// Without DESTDIR, as a user installs into a folder of their own.
TEST(InstallPrefixTest, InstallsUnderAPrefixOfItsOwn) {
  TempDir prefix, logs;
  const Outcome install = RunProgram(
      {VELMORA_CMAKE_COMMAND, "--install", VELMORA_BUILD_DIR, "--prefix", prefix.path()}, logs);
  ASSERT_EQ(install.status, 0) << install.output;
  std::vector<std::string> expected;
  for (const std::string& path :
       {std::string("/usr/bin/velmora"), std::string("/usr/libexec/velmora/velmora-batch"),
        std::string("/usr/libexec/velmora/velmora-gui"),
        std::string("/usr/libexec/velmora/velmora-tags.so"), DesktopEntry(), Icon(),
        std::string(kManPage), Metainfo()}) {
    expected.push_back(path.substr(4));  // without "/usr"
  }
  EXPECT_EQ(FilesUnder(prefix.path()), expected);
}

// The installed program finds the installed programs it starts, wherever the prefix is: a
// command line that is not a batch run reaches the window program's own usage check, and a
// batch run's and --version reach the batch program, before any display or network is needed.
TEST_F(InstallTest, TheInstalledProgramStartsTheInstalledWindowAndBatchPrograms) {
  struct Case {
    std::vector<std::string> command;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{Staged("/usr/bin/velmora"), "--bogus"}, 2, "velmora: unknown argument --bogus\n"},
      {{Staged("/usr/bin/velmora"), "--batch"}, 2, "velmora: usage: velmora --batch LIST"},
      {{Staged("/usr/bin/velmora"), "--version"}, 0, "velmora "},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunProgram(c.command, logs);
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
  }
}

// The installed batch program finds its tags module where "cmake --install" put it: a
// download with --tags arrives with its tag in front of the song, and no note says otherwise.
TEST_F(InstallTest, TheInstalledBatchProgramTagsItsDownloads) {
  catalogue::CatalogueServer server{catalogue::ServerOptions{}};
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  TempDir work;
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, false, false, false};
  ASSERT_FALSE(WriteConfigFile(work.File("config.ini"), values));
  WriteFile(work.File("terms.txt"), "Marlow Vance\r\n");
  const Outcome outcome = RunProgram(
      {Staged("/usr/bin/velmora"), "--config", work.path(), "--batch", work.File("terms.txt"),
       "--download", work.File("got"), "--tags"},
      logs, {"http_proxy=http://127.0.0.1:" + std::to_string(server.Port()), "no_proxy="});
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("tags not written"), std::string::npos) << outcome.output;
  const std::string song = ReadFile(work.File("got/Marlow Vance - Salt & Ember.mp3"));
  EXPECT_TRUE(song.starts_with("ID3")) << song.size() << " bytes, untagged";
}

TEST_F(InstallTest, TheMenuEntryStartsVelmoraOnAFile) {
  const std::string entry = ReadFile(Staged(DesktopEntry()));
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Velmora\n",
                           "\nIcon=org.velmora.Velmora\n", "\nExec=velmora %f\n",
                           "\nMimeType=text/plain;\n", "\nCategories=AudioVideo;Audio;\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }
  EXPECT_NE(entry.find("\nComment="), std::string::npos);
}

TEST_F(InstallTest, TheMenuEntryPassesDesktopFileValidate) {
  ASSERT_TRUE(OnPath("desktop-file-validate")) << "run scripts/install-deps.sh";
  const Outcome check = RunProgram({"desktop-file-validate", Staged(DesktopEntry())}, logs);
  EXPECT_EQ(check.status, 0) << check.output;
  // Not even a hint: one with two main categories would appear twice in some menus.
  EXPECT_EQ(check.output, "");
}

// The metainfo names the menu entry it launches and this version's release; appstreamcli
// finds nothing wrong in it, nor in the installed tree of entry, icon and metainfo.
TEST_F(InstallTest, TheMetainfoPassesAppstreamcliValidate) {
  ASSERT_TRUE(OnPath("appstreamcli")) << "run scripts/install-deps.sh";
  const std::string metainfo = ReadFile(Staged(Metainfo()));
  for (const std::string& part :
       {std::string("<id>org.velmora.Velmora</id>"),
        std::string("<launchable type=\"desktop-id\">org.velmora.Velmora.desktop</launchable>"),
        std::string("<content_rating type=\"oars-1.1\"/>"),
        std::string("<release version=\"") + kVelmoraVersion + "\" date=\"",
        std::string("<screenshot type=\"default\">"), std::string("<description>")}) {
    EXPECT_NE(metainfo.find(part), std::string::npos) << part;
  }
  const Outcome check =
      RunProgram({"appstreamcli", "validate", "--no-net", Staged(Metainfo())}, logs);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("W:"), std::string::npos) << check.output;
  const Outcome tree =
      RunProgram({"appstreamcli", "validate-tree", "--no-net", stage.path()}, logs);
  EXPECT_EQ(tree.status, 0) << tree.output;
}

// The manual page's roff draws no warning from groff, which reads it as man does.
TEST_F(InstallTest, TheManualPageHasNoRoffWarnings) {
  ASSERT_TRUE(OnPath("groff")) << "run scripts/install-deps.sh";
  const Outcome check = RunProgram({"groff", "-z", "-wall", "-man", Staged(kManPage)}, logs);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "");
  ASSERT_TRUE(OnPath("man")) << "run scripts/install-deps.sh";
  const Outcome man = RunProgram({"man", "--warnings", "-l", Staged(kManPage)}, logs,
                                 {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80"});
  EXPECT_EQ(man.status, 0) << man.output;
  EXPECT_NE(man.output.find("EXIT STATUS"), std::string::npos) << man.output;
  EXPECT_EQ(man.output.find("warning"), std::string::npos) << man.output;
}

// The options the usage lines and --help name, "--batch" to "--version".
std::set<std::string> OptionsNamedIn(const std::string& text) {
  std::set<std::string> options;
  const std::regex option(R"((^|[\s\[|])(--[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

// So that the manual and the usage cannot drift apart: each option the usage lines or
// --help name has an entry of its own under OPTIONS (".B --json" or ".BI --export " FILE).
TEST_F(InstallTest, TheManualDescribesEveryOptionTheUsageNames) {
  std::string usage;
  for (const char* line : UsageLines()) usage += std::string(line) + "\n";
  std::set<std::string> named = OptionsNamedIn(usage);
  ASSERT_GE(named.size(), 10u) << usage;
  for (const std::string& option : OptionsNamedIn(HelpText())) named.insert(option);
  std::string page = ReadFile(Staged(kManPage));
  for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
    page.replace(at, 2, "-");
  }
  const std::size_t options = page.find("\n.SH OPTIONS\n");
  ASSERT_NE(options, std::string::npos);
  const std::string section = page.substr(options, page.find("\n.SH ", options + 1) - options);
  for (const std::string& option : named) {
    const bool entry = section.find("\n.TP\n.B " + option + "\n") != std::string::npos ||
                       section.find("\n.TP\n.BI " + option + " \"") != std::string::npos;
    EXPECT_TRUE(entry) << option << " has no entry under OPTIONS";
  }
}

}  // namespace
}  // namespace velmora
