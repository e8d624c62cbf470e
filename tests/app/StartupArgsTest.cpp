/*
 * Checks the functions that judge a command line, mostly with tables: a row holds the arguments
 * and the exact answer, and a loop compares them, printing the arguments when a row fails.
 * ParseWindowArguments and InfoRequested get the arguments without the program's name, while
 * UnknownOptionProblem and UseGeometryOptionOnEveryPlatform get argc and argv with the name in
 * front. A problem is a plain sentence, empty when there is none, and UsageErrorText puts it above
 * the usage lines. The tests share no state and can run in any order.
 */
#include "app/StartupArgs.h"

#include "app/HelpText.h"
#include "app/VelmoraVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// An absent listPath means that no list was named, which is not the same as an empty name: {""} is
// a problem of its own. Rows with a problem expect listPath to be absent too, so {"a.txt",
// "b.txt"} must not leave a.txt behind as the list.
struct ArgumentCase {
  std::vector<std::string> arguments;
  std::optional<std::string> listPath;
  std::string problem;
};

TEST(ParseWindowArguments, TakesAtMostOneTermList) {
  // The first "--" is dropped and ends the options, so {"--", "-dash.txt"} names the file
  // -dash.txt. Before it anything that starts with a dash is refused, even a lone "-".
  const ArgumentCase cases[] = {
      {{}, std::nullopt, ""},
      {{"list.txt"}, "list.txt", ""},
      {{"/home/user/My Lists/songs.txt"}, "/home/user/My Lists/songs.txt", ""},
      {{"--", "-dash.txt"}, "-dash.txt", ""},
      {{"--"}, std::nullopt, ""},
      {{"--bogus"}, std::nullopt, "unknown argument --bogus"},
      {{"-x", "list.txt"}, std::nullopt, "unknown argument -x"},
      {{"-"}, std::nullopt, "unknown argument -"},
      {{"a.txt", "b.txt"}, std::nullopt, "only one term list can be opened"},
      {{"--", "a.txt", "b.txt"}, std::nullopt, "only one term list can be opened"},
      {{""}, std::nullopt, "the term list's name is empty"},
  };
  for (const ArgumentCase& c : cases) {
    const WindowStart start = ParseWindowArguments(c.arguments);
    EXPECT_EQ(start.listPath, c.listPath) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(start.problem, c.problem) << ::testing::PrintToString(c.arguments);
  }
}

// "--config DIR" anywhere before "--", once; what is left is judged as before.
TEST(ParseWindowArguments, TakesTheConfigFolderBeforeDashDash) {
  struct ConfigCase {
    std::vector<std::string> arguments;
    std::optional<std::string> configDir;
    std::optional<std::string> listPath;
    std::string problem;
  };
  // The argument after --config is its value whatever it looks like, so "-dir" is taken as a
  // folder. Behind "--" the same word is a file name: {"--", "--config", "dir"} counts as two
  // lists. The last row keeps configDir although it has a problem, because the folder itself was
  // given correctly.
  const ConfigCase cases[] = {
      {{"--config", "dir"}, "dir", std::nullopt, ""},
      {{"--config", "dir", "list.txt"}, "dir", "list.txt", ""},
      {{"list.txt", "--config", "-dir"}, "-dir", "list.txt", ""},
      {{"--", "--config", "dir"}, std::nullopt, std::nullopt, "only one term list can be opened"},
      {{"--config", "a", "--", "--config"}, "a", "--config", ""},
      {{"--config"}, std::nullopt, std::nullopt, "--config needs a value"},
      {{"--config", ""}, std::nullopt, std::nullopt, "--config needs a name that is not empty"},
      {{"--config", "a", "--config", "b"}, std::nullopt, std::nullopt, "--config is given twice"},
      {{"--config", "a", "b.txt", "c.txt"}, "a", std::nullopt, "only one term list can be opened"},
  };
  for (const ConfigCase& c : cases) {
    const WindowStart start = ParseWindowArguments(c.arguments);
    EXPECT_EQ(start.configDir, c.configDir) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(start.listPath, c.listPath) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(start.problem, c.problem) << ::testing::PrintToString(c.arguments);
  }
}

TEST(UnknownOptionProblem, LetsQtsOptionsAndTheirValuesPassAndRefusesAnyOther) {
  // An option that takes a value swallows the next argument, even "-weird-style-name", unless the
  // value is joined with "=". Names must match whole, so "-stylefoo" is refused, and "-reverse=1"
  // too, since -reverse takes no value. Unlike Qt's options, --config needs both dashes.
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{"velmora"}, ""},
      {{"velmora", "list.txt"}, ""},
      {{"velmora", "-style", "Fusion", "-platform", "offscreen", "list.txt"}, ""},
      {{"velmora", "--style=Fusion", "-geometry", "600x400", "-reverse"}, ""},
      {{"velmora", "-style", "-weird-style-name"}, ""},
      {{"velmora", "--", "-dash.txt"}, ""},
      {{"velmora", "--frobnicate"}, "unknown argument --frobnicate"},
      {{"velmora", "list.txt", "-x"}, "unknown argument -x"},
      {{"velmora", "-reverse=1"}, "unknown argument -reverse=1"},
      {{"velmora", "-stylefoo"}, "unknown argument -stylefoo"},
      {{"velmora", "--config", "-x", "list.txt"}, ""},
      {{"velmora", "-config", "dir"}, "unknown argument -config"},
      {{"velmora", "list.txt", "--config"}, "--config needs a value"},
  };
  for (const auto& [argv, problem] : cases) {
    // Unlike the argv of main, this array has no null pointer behind its last entry, so only argc
    // may tell where it ends. That matters most for the row ending in "--config", where no next
    // argument exists.
    EXPECT_EQ(UnknownOptionProblem(static_cast<int>(argv.size()), argv.data()), problem)
        << ::testing::PrintToString(argv);
  }
}

// --help and --version as the first argument, whatever follows; anywhere else they are the
// arguments they are.
TEST(InfoRequested, AnswersHelpAndVersionAsTheFirstArgumentOnly) {
  // Only the first argument decides: {"--version", "--help"} answers with the version, and
  // {"--batch", "--help"} with nothing.
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"--help"}, HelpText()},
      {{"--version"}, std::string("velmora ") + kVelmoraVersion + "\n"},
      {{"--help", "--bogus"}, HelpText()},
      {{"--version", "--help"}, VersionText()},
      {{}, std::nullopt},
      {{"list.txt", "--help"}, std::nullopt},
      {{"--batch", "--help"}, std::nullopt},
      {{"-help"}, std::nullopt},
      {{"--", "--version"}, std::nullopt},
  };
  for (const auto& [arguments, answer] : cases) {
    EXPECT_EQ(InfoRequested(arguments), answer) << ::testing::PrintToString(arguments);
  }
}

TEST(HelpText, StartsWithTheUsageLinesAndNamesTheManual) {
  std::string usage;
  for (const char* line : UsageLines()) usage += std::string(line) + "\n";
  // An empty line must follow the usage lines, hence the extra newline.
  EXPECT_TRUE(HelpText().starts_with(usage + "\n")) << HelpText();
  EXPECT_TRUE(HelpText().ends_with("The manual: man velmora\n"));
  // The usage lines are spelled out here rather than built from UsageLines(), so a change to them
  // has to be made in this text as well.
  EXPECT_EQ(UsageErrorText("unknown argument -x"),
            "velmora: unknown argument -x\n"
            "velmora: usage: velmora [Qt options] [LIST] [--config DIR]\n"
            "velmora: usage: velmora --batch LIST [--export FILE] [--json] [--quiet] "
            "[--config DIR] [--best] [--wanted FILE] [--download DIR [--overwrite] "
            "[--archive FILE] [--name-template T] [--tags | --no-tags]]\n"
            "velmora: usage: velmora --help | --version\n");
}

TEST(UseGeometryOptionOnEveryPlatform, RenamesTheOptionButNotItsValueOrFilesAfterDashDash) {
  // The second "-geometry" is the value of the first and the last one is a file behind "--", so
  // just two of the four are renamed.
  std::vector<std::string> given = {"velmora", "-geometry", "-geometry", "--geometry",
                                    "640x480", "--",        "-geometry"};
  std::vector<char*> argv;
  // The pointers lead into the strings of given, which must not be resized or destroyed while argv
  // is in use.
  for (std::string& argument : given) argv.push_back(argument.data());
  GeometryOptionName name;
  UseGeometryOptionOnEveryPlatform(static_cast<int>(argv.size()), argv.data(), name);
  // The new name has 16 characters and "-geometry" has 9, so it cannot be written over the old
  // argument. The result is therefore read through argv, while name is still alive.
  std::vector<std::string> seen(argv.begin(), argv.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"velmora", "-qwindowgeometry", "-geometry",
                                            "-qwindowgeometry", "640x480", "--", "-geometry"}));
}

}  // namespace
}  // namespace velmora
