// "cmake --install" of this build into a staging directory (DESTDIR), as a packager runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace velmora {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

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
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp, argv;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments(command);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  Outcome outcome;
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
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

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

TEST_F(InstallTest, InstallsTheProgramsItsMenuEntryAndItsIconOnly) {
  EXPECT_EQ(access(Staged("/usr/bin/velmora").c_str(), X_OK), 0);
  EXPECT_EQ(access(Staged("/usr/libexec/velmora/velmora-batch").c_str(), X_OK), 0);
  EXPECT_EQ(access(Staged("/usr/libexec/velmora/velmora-gui").c_str(), X_OK), 0);
  EXPECT_TRUE(FileExists(Staged("/usr/share/applications/velmora.desktop")));
  EXPECT_TRUE(FileExists(Staged("/usr/share/icons/hicolor/scalable/apps/velmora.svg")));
  EXPECT_NE(ReadFile(Staged("/usr/share/icons/hicolor/scalable/apps/velmora.svg")).find("<svg"),
            std::string::npos);

  std::vector<std::string> installed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(stage.path())) {
    if (!entry.is_directory())
      installed.push_back(entry.path().string().substr(stage.path().size()));
  }
  std::sort(installed.begin(), installed.end());
  EXPECT_EQ(installed, (std::vector<std::string>{
                           "/usr/bin/velmora",
                           "/usr/libexec/velmora/velmora-batch",
                           "/usr/libexec/velmora/velmora-gui",
                           "/usr/share/applications/velmora.desktop",
                           "/usr/share/icons/hicolor/scalable/apps/velmora.svg",
                       }))
      << "the catalogue server, tests and benchmarks stay in the build";
}

// The installed program finds the installed programs it starts, wherever the prefix is: a
// command line that is not a batch run reaches the window program's own usage check, and a
// batch run's reaches the batch program's, before any display or network is needed.
TEST_F(InstallTest, TheInstalledProgramStartsTheInstalledWindowAndBatchPrograms) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{Staged("/usr/bin/velmora"), "--bogus"}, "velmora: unknown argument --bogus\n"},
      {{Staged("/usr/bin/velmora"), "--batch"}, "velmora: usage: velmora --batch LIST"},
  };
  for (const auto& [command, says] : cases) {
    const Outcome outcome = RunProgram(command, logs);
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_NE(outcome.output.find(says), std::string::npos) << outcome.output;
  }
}

TEST_F(InstallTest, TheMenuEntryStartsVelmoraOnAFile) {
  const std::string entry = ReadFile(Staged("/usr/share/applications/velmora.desktop"));
  for (const char* line :
       {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Velmora\n", "\nIcon=velmora\n",
        "\nExec=velmora %f\n", "\nMimeType=text/plain;\n", "\nCategories=AudioVideo;Audio;\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }
  EXPECT_NE(entry.find("\nComment="), std::string::npos);
}

TEST_F(InstallTest, TheMenuEntryPassesDesktopFileValidate) {
  if (!OnPath("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  const Outcome check = RunProgram(
      {"desktop-file-validate", Staged("/usr/share/applications/velmora.desktop")}, logs);
  EXPECT_EQ(check.status, 0) << check.output;
  // Not even a hint: one with two main categories would appear twice in some menus.
  EXPECT_EQ(check.output, "");
}

}  // namespace
}  // namespace velmora
