// The batch mode's command line: --batch LIST and the options after it.
#include "app/BatchArguments.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Pins how a batch command line becomes either a BatchRequest or a refusal. Every test goes
// through Parse and reads two results together: the returned optional and the text left in
// problem. A request means success, no request with a reason means a bad batch command, and no
// request with an empty problem means the arguments are not a batch command at all.
std::optional<BatchRequest> Parse(const std::vector<std::string>& arguments, std::string& problem) {
  return ParseBatchArguments(arguments, problem);
}

TEST(ParseBatchArguments, TakesAListAndItsOptionsInAnyOrder) {
  std::string problem;
  const std::optional<BatchRequest> plain = Parse({"--batch", "l.txt"}, problem);
  // ASSERT leaves the test on failure, so the dereferences below never reach an empty optional;
  // the streamed problem then shows why parsing refused.
  ASSERT_TRUE(plain) << problem;
  EXPECT_EQ(plain->listPath, "l.txt");
  // An option that was not given holds no value, which is distinct from an empty name; the parser
  // refuses empty names.
  EXPECT_FALSE(plain->exportPath || plain->downloadDir || plain->archivePath);
  EXPECT_FALSE(plain->json || plain->quiet || plain->overwrite || plain->best);
  EXPECT_FALSE(plain->wantedPath);

  // Flags and options with values are interleaved on purpose: consuming one argument too many or
  // too few would turn "--quiet" into a value or "Music/new" into an unknown argument.
  const std::optional<BatchRequest> all =
      Parse({"--batch", "l.txt", "--archive", "done.txt", "--quiet", "--download", "Music/new",
             "--json", "--wanted", "rest.txt", "--overwrite", "--best", "--export", "out.m3u"},
            problem);
  ASSERT_TRUE(all) << problem;
  EXPECT_EQ(all->listPath, "l.txt");
  EXPECT_EQ(all->exportPath, "out.m3u");
  EXPECT_EQ(all->downloadDir, "Music/new");
  EXPECT_EQ(all->archivePath, "done.txt");
  EXPECT_EQ(all->wantedPath, "rest.txt");
  EXPECT_TRUE(all->json && all->quiet && all->overwrite && all->best);

  // Neither needs --download: without it the terms still wanted are those without a best.
  const std::optional<BatchRequest> wanted =
      Parse({"--batch", "l.txt", "--wanted", "rest.txt"}, problem);
  ASSERT_TRUE(wanted) << problem;
  EXPECT_EQ(wanted->wantedPath, "rest.txt");
  EXPECT_FALSE(wanted->best);

  // The template and the tags, each left to the settings unless given.
  EXPECT_FALSE(all->nameTemplate || all->tags);
  const std::optional<BatchRequest> named = Parse(
      {"--batch", "l.txt", "--no-tags", "--download", "d", "--name-template", "{artist}/{title}"},
      problem);
  ASSERT_TRUE(named) << problem;
  EXPECT_EQ(named->nameTemplate, "{artist}/{title}");
  // An empty optional compares unequal to false, so this passes only when --no-tags was recorded,
  // not when the choice was left to the settings.
  EXPECT_EQ(named->tags, false);
  const std::optional<BatchRequest> tagged =
      Parse({"--batch", "l.txt", "--download", "d", "--tags"}, problem);
  ASSERT_TRUE(tagged) << problem;
  EXPECT_EQ(tagged->tags, true);

  // A value is the next argument whatever it looks like, as it is for --export.
  const std::optional<BatchRequest> dashed =
      Parse({"--batch", "l.txt", "--download", "-d"}, problem);
  ASSERT_TRUE(dashed) << problem;
  EXPECT_EQ(dashed->downloadDir, "-d");

  const std::optional<BatchRequest> configured =
      Parse({"--batch", "l.txt", "--json", "--config", "settings"}, problem);
  ASSERT_TRUE(configured) << problem;
  EXPECT_EQ(configured->configDir, "settings");
  EXPECT_FALSE(plain->configDir);
  // --config DIR may also stand before --batch; the list is then the fourth argument, and the
  // options after it are still read.
  const std::optional<BatchRequest> first =
      Parse({"--config", "settings", "--batch", "l.txt", "--json"}, problem);
  ASSERT_TRUE(first) << problem;
  EXPECT_EQ(first->configDir, "settings");
  EXPECT_EQ(first->listPath, "l.txt");
  EXPECT_TRUE(first->json);
}

TEST(ParseBatchArguments, RefusesWhatItCannotTakeWithTheReason) {
  // Reasons are compared whole, so their wording is part of the contract. In "--export a b" the a
  // is taken as the value, which leaves b as the unknown argument. --tags and --no-tags share one
  // setting, so giving both counts as giving it twice; that case includes --download so that the
  // missing folder is not the reason. A --config before --batch counts towards the one after it.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--batch"}, "--batch takes exactly one term list"},
      {{"--batch", "l.txt", "--export"}, "--export needs a value"},
      {{"--batch", "l.txt", "--download"}, "--download needs a value"},
      {{"--batch", "l.txt", "--frob", "x"}, "unknown argument --frob"},
      {{"--batch", "l.txt", "--export", "a", "b"}, "unknown argument b"},
      {{"--batch", "a.txt", "b.txt"}, "unknown argument b.txt"},
      {{"--batch", "l.txt", "--json", "--json"}, "--json is given twice"},
      {{"--batch", "l.txt", "--export", "a", "--export", "b"}, "--export is given twice"},
      {{"--batch", "l.txt", "--download", ""}, "--download needs a name that is not empty"},
      {{"--batch", "l.txt", "--best", "--best"}, "--best is given twice"},
      {{"--batch", "l.txt", "--wanted"}, "--wanted needs a value"},
      {{"--batch", "l.txt", "--wanted", "a", "--wanted", "b"}, "--wanted is given twice"},
      {{"--batch", "l.txt", "--wanted", ""}, "--wanted needs a name that is not empty"},
      {{"--batch", "l.txt", "--overwrite"}, "--overwrite needs --download DIR"},
      {{"--batch", "l.txt", "--archive", "a.txt"}, "--archive needs --download DIR"},
      {{"--batch", "l.txt", "--name-template", "{title}"}, "--name-template needs --download DIR"},
      {{"--batch", "l.txt", "--tags"}, "--tags needs --download DIR"},
      {{"--batch", "l.txt", "--no-tags"}, "--no-tags needs --download DIR"},
      {{"--batch", "l.txt", "--download", "d", "--tags", "--no-tags"},
       "--tags or --no-tags is given twice"},
      {{"--batch", "l.txt", "--download", "d", "--name-template", ""},
       "--name-template needs a name that is not empty"},
      {{"--batch", "l.txt", "--config"}, "--config needs a value"},
      {{"--batch", "l.txt", "--config", ""}, "--config needs a name that is not empty"},
      {{"--batch", "l.txt", "--config", "a", "--config", "b"}, "--config is given twice"},
      {{"--config", "a", "--batch", "l.txt", "--config", "b"}, "--config is given twice"},
  };
  for (const auto& [arguments, reason] : cases) {
    // A fresh string for each case keeps an earlier reason from satisfying a later comparison.
    std::string problem;
    EXPECT_FALSE(Parse(arguments, problem)) << reason;
    EXPECT_EQ(problem, reason);
  }
}

TEST(ParseBatchArguments, ArgumentsWithoutBatchFirstAreNoBatchRequest) {
  // The first element spells out its type because the element type of the braced list is deduced
  // from it; the bare lists after it have none. In the last case --batch is present but follows a
  // stray argument, so it does not count.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    {"--export", "a"},
                                                    {"l.txt", "--batch"},
                                                    {"--config", "a", "l.txt"},
                                                    {"--config", "a", "l.txt", "--batch"}}) {
    // Starting with old text proves that the parser clears problem itself, which is what tells
    // this outcome from a refusal.
    std::string problem = "left from before";
    EXPECT_FALSE(Parse(arguments, problem));
    EXPECT_EQ(problem, "");
  }
}

}  // namespace
}  // namespace velmora
