// The velmora program's hand-over: which program a command line reaches, with the same
// argument vector and environment, found beside the program's own file or in the helpers'
// folder, and what it says when neither place has a program it can start. The two programs
// are stand-ins (LaunchRecorder) that record how they were started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRecorderStatus = 42;

struct Launch {
  int status = -1;
  std::string err;
  std::vector<std::string> record;  // the program's file, its argv, the mark; empty: none ran
};

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Bin());
    fs::copy_file(VELMORA_EXECUTABLE, Launcher());
    fs::permissions(Launcher(), fs::perms::owner_all);
    fs::create_directories(Helpers());
  }

  std::string Bin() const { return dir.File("bin"); }
  std::string Launcher() const { return dir.File("bin/velmora"); }
  // The installed programs' folder, as the launcher finds it from its own.
  std::string Helpers() const { return dir.File("bin/" VELMORA_HELPERS_FROM_BIN); }

  // A stand-in named program in folder, its path; without an execute bit it cannot be started.
  std::string Place(const std::string& folder, const char* program,
                    fs::perms mode = fs::perms::owner_all) {
    const fs::path path = fs::weakly_canonical(fs::path(folder) / program);
    fs::copy_file(VELMORA_LAUNCH_RECORDER, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, mode);
    return path.string();
  }

  // Starts path with argv (argv[0] first, given as is) and VELMORA_LAUNCH_MARK=mark.
  Launch Run(const std::string& path, const std::vector<std::string>& argv,
             const std::string& mark = "a mark") {
    const std::string recordPath = dir.File("record");
    const std::string errPath = dir.File("err");
    fs::remove(recordPath);
    std::vector<std::string> environment{"VELMORA_LAUNCH_RECORD=" + recordPath,
                                         "VELMORA_LAUNCH_MARK=" + mark};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("VELMORA_LAUNCH_", 0) != 0) environment.emplace_back(*entry);
    }
    std::vector<std::string> arguments(argv);
    std::vector<char*> args, envp;
    for (std::string& argument : arguments) args.push_back(argument.data());
    args.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    Launch launch;
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), envp.data()) == 0) {
      int wait = 0;
      if (waitpid(pid, &wait, 0) == pid && WIFEXITED(wait)) launch.status = WEXITSTATUS(wait);
    }
    posix_spawn_file_actions_destroy(&actions);
    launch.err = ReadFile(errPath);
    if (fs::exists(recordPath)) {
      const std::string bytes = ReadFile(recordPath);
      for (std::size_t start = 0, nul; (nul = bytes.find('\0', start)) != std::string::npos;
           start = nul + 1) {
        launch.record.push_back(bytes.substr(start, nul - start));
      }
    }
    return launch;
  }

  TempDir dir;
};

// The record of the program at path started with argv and the mark.
std::vector<std::string> Record(const std::string& path, std::vector<std::string> argv,
                                const std::string& mark = "a mark") {
  argv.insert(argv.begin(), path);
  argv.push_back(mark);
  return argv;
}

// A batch run, --help and --version reach velmora-batch, anything else velmora-gui; either
// gets the argument vector as given, argv[0] and empty, spaced or non-UTF-8 arguments
// included, and the environment, and its status is the command's.
TEST_F(LauncherTest, EachCommandLineReachesItsProgramAsGiven) {
  const std::string batch = Place(Bin(), "velmora-batch");
  const std::string window = Place(Bin(), "velmora-gui");
  struct Case {
    std::vector<std::string> argv;
    const std::string& program;
  };
  const Case cases[] = {
      {{"velmora"}, window},
      {{"velmora", "list.txt"}, window},
      {{"velmora", "--batch", "list.txt", "", "two words", "caf\xe9", "--json"}, batch},
      {{"velmora", "--batch"}, batch},
      {{"velmora", "--help"}, batch},
      {{"velmora", "--version"}, batch},
      {{"velmora", "--config", "some dir", "--batch", "list.txt"}, batch},
      {{"velmora", "--config", "some dir", "list.txt"}, window},
      {{"velmora", "--config", "--batch"}, window},
      {{"velmora", "list.txt", "--batch"}, window},
      {{"velmora", "--batchy"}, window},
      {{"/somewhere/else/velmora", "--batch", "x"}, batch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "no arguments");
    const Launch launch = Run(Launcher(), c.argv, "mark with spaces=and \x01 bytes");
    EXPECT_EQ(launch.status, kRecorderStatus) << launch.err;
    EXPECT_EQ(launch.record, Record(c.program, c.argv, "mark with spaces=and \x01 bytes"));
    EXPECT_EQ(launch.err, "");
  }
}

// Beside the program first (the build tree), else in the helpers' folder (an install); a
// program there that cannot be started gives way to the next place.
TEST_F(LauncherTest, TheProgramIsFoundBesideItElseInTheHelpersFolder) {
  const std::vector<std::string> argv{"velmora", "--batch", "list.txt"};
  const std::string installed = Place(Helpers(), "velmora-batch");
  EXPECT_EQ(Run(Launcher(), argv).record, Record(installed, argv));
  const std::string beside = Place(Bin(), "velmora-batch");
  EXPECT_EQ(Run(Launcher(), argv).record, Record(beside, argv));
  fs::permissions(beside, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Run(Launcher(), argv).record, Record(installed, argv));
}

// Started through a link from elsewhere, it still looks beside its own file.
TEST_F(LauncherTest, ALinkToTheProgramFindsThePlacesOfItsFile) {
  const std::string window = Place(Bin(), "velmora-gui");
  const std::string link = dir.File("link-to-velmora");
  fs::create_symlink(Launcher(), link);
  const Launch launch = Run(link, {"velmora", "list.txt"});
  EXPECT_EQ(launch.status, kRecorderStatus) << launch.err;
  EXPECT_EQ(launch.record, Record(window, {"velmora", "list.txt"}));
}

// When no place has a program it can start, the status is 1 and standard error says which
// program and why: a missing file only when every place lacks one.
TEST_F(LauncherTest, WithoutAProgramToStartItSaysWhichAndWhy) {
  struct Case {
    std::vector<std::string> argv;
    bool besideButNotExecutable;
    const char* says;
  };
  const Case cases[] = {
      {{"velmora", "--batch", "x"},
       false,
       "velmora: cannot start velmora-batch: No such file or directory\n"},
      {{"velmora"}, false, "velmora: cannot start velmora-gui: No such file or directory\n"},
      {{"velmora", "--batch", "x"},
       true,
       "velmora: cannot start velmora-batch: Permission denied\n"},
      {{"velmora", "list.txt"}, true, "velmora: cannot start velmora-gui: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    for (const char* program : {"velmora-batch", "velmora-gui"}) {
      fs::remove(fs::path(Bin()) / program);
      if (c.besideButNotExecutable)
        Place(Bin(), program, fs::perms::owner_read | fs::perms::owner_write);
    }
    const Launch launch = Run(Launcher(), c.argv);
    EXPECT_EQ(launch.status, 1);
    EXPECT_EQ(launch.err, c.says);
    EXPECT_TRUE(launch.record.empty());
  }
}

}  // namespace
}  // namespace velmora::testing
