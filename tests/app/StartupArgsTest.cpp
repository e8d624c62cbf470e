/*
 * Runs the start-up argument functions over command lines written in the tests and compares what
 * they return, or what they leave in argv, with what is expected. An empty problem text means the
 * command line is accepted. ParseWindowArguments gets the arguments without the program name,
 * while the other two functions take argc and argv with the program name first.
 */
#include "app/StartupArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

struct ArgumentCase {
  std::vector<std::string> arguments;
  // Stays nullopt both when no list was named and when the arguments are refused; only problem
  // tells the two apart.
  std::optional<std::string> listPath;
  std::string problem;
};

TEST(ParseWindowArguments, TakesAtMostOneTermList) {
  // "--" is not a file name itself but ends the options, so "-dash.txt" after it is the list. It
  // does not lift the limit of one: "--", "a.txt", "b.txt" is still refused.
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

TEST(UnknownOptionProblem, LetsQtsOptionsAndTheirValuesPassAndRefusesAnyOther) {
  // "-style" takes the next argument as its value even when that starts with a dash, so
  // "-weird-style-name" passes. "-stylefoo" shows that a known option's name at the start is not
  // enough.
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
  };
  for (const auto& [argv, problem] : cases) {
    EXPECT_EQ(UnknownOptionProblem(static_cast<int>(argv.size()), argv.data()), problem)
        << ::testing::PrintToString(argv);
  }
}

TEST(UseGeometryOptionOnEveryPlatform, RenamesTheOptionButNotItsValueOrFilesAfterDashDash) {
  std::vector<std::string> given = {"velmora", "-geometry", "-geometry", "--geometry",
                                    "640x480", "--",        "-geometry"};
  // argv points into the strings of given, so given must not grow or go away while argv is in use.
  std::vector<char*> argv;
  for (std::string& argument : given) argv.push_back(argument.data());
  GeometryOptionName name;
  UseGeometryOptionOnEveryPlatform(static_cast<int>(argv.size()), argv.data(), name);
  std::vector<std::string> seen(argv.begin(), argv.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"velmora", "-qwindowgeometry", "-geometry",
                                            "-qwindowgeometry", "640x480", "--", "-geometry"}));
}

}  // namespace
}  // namespace velmora
