// The program's command line: a term list to open, Qt's own options, and the usage line.
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include "app/Application.h"
#include "app/HelpText.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {
namespace {

class CommandLineTest : public GuiTest {};

TEST_F(CommandLineTest, AListNamedOnTheCommandLineOpensAsBrowseWouldOpenIt) {
  OpenMainWindow();
  // The byte E9 alone is not valid UTF-8. The terms and the list text are expected to hold it as
  // it is in the file, unconverted.
  WriteFile(dir.File("list.txt"), "Caf\xE9\r\nsecond\r\n");
  OpenStartupList(*window, "list.txt");
  EXPECT_EQ(ShownListPath(), dir.File("list.txt")) << "relative to the start directory";
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Caf\xE9", "second"}));
  EXPECT_EQ(ListText(), "Caf\xE9\r\nsecond\r\n");
  EXPECT_TRUE(Find<QPushButton>(window.get(), "searchButton")->isEnabled());
  EXPECT_TRUE(prompts.messages.empty());

  // A list that cannot be read brings up one message and leaves the terms of the list opened
  // before.
  OpenStartupList(*window, dir.File("missing.txt"));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith("Could not read the term list"));
  EXPECT_TRUE(prompts.messages[0].text.contains("No such file or directory"));
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Caf\xE9", "second"}));

  // Sparse, so it costs no disk; refused before it is read.
  WriteFile(dir.File("huge.txt"), "");
  // Grows the empty file to 268,435,457 bytes, one more than 256 MiB and so the smallest size that
  // the message below fits.
  ASSERT_EQ(truncate(dir.File("huge.txt").c_str(), 256 * 1024 * 1024 + 1), 0);
  OpenStartupList(*window, "huge.txt");
  // Messages pile up over the test, so this one is the second, at index 1.
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[1].text.toStdString(), "Could not read the term list \"" +
                                                        dir.File("huge.txt") +
                                                        "\":\nthe list is larger than 256 MiB");
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Caf\xE9", "second"}));
}

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome RunProgram(const QStringList& arguments, const std::string& workingDir) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Lets the child start without a display and replaces any platform inherited from the tester's
  // environment.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(QString::fromStdString(workingDir));
  process.start(QString::fromLatin1(VELMORA_EXECUTABLE), arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  // The exit code has no meaning after a crash, so -1 stands in for it and cannot match the status
  // 2 expected below.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardError().toStdString()};
}

// Qt takes its own options before the program looks at what is left; whatever it cannot
// take is a usage line and status 2, before any window or dialog opens.
TEST_F(CommandLineTest, QtOptionsAreTakenAndAnythingElseIsAUsageError) {
  // Options that take a value must take it along: in the second row "Fusion" and "offscreen" go
  // with their options, leaving a.txt and b.txt, one list too many. In the last row list.txt, "--"
  // and x are left, and the complaint is about a second list, not about "--" as an unknown
  // argument.
  const std::pair<QStringList, std::string> cases[] = {
      {{"--bogus"}, "unknown argument --bogus"},
      {{"-style", "Fusion", "-platform", "offscreen", "a.txt", "b.txt"},
       "only one term list can be opened"},
      {{"-geometry", "600x400+20+20", "-x"}, "unknown argument -x"},
      {{"--geometry", "600x400", "list.txt", "-reverse", "--", "x"},
       "only one term list can be opened"},
  };
  for (const auto& [arguments, problem] : cases) {
    const Outcome outcome = RunProgram(arguments, dir.path());
    EXPECT_EQ(outcome.status, 2) << arguments.join(' ').toStdString();
    // The line end is part of the searched text, so nothing may follow the problem on its line.
    EXPECT_NE(outcome.err.find("velmora: " + problem + "\n"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: velmora [Qt options] [LIST]"), std::string::npos);
  }
  // Looked for in the children's working directory once all the runs are over.
  EXPECT_FALSE(FileExists(dir.File("config.ini"))) << "no first run began";
}

// --help and --version answer on standard output with status 0 before any window library
// is touched: no display, and a platform that does not exist, which any QGuiApplication
// would fail on.
TEST_F(CommandLineTest, HelpAndVersionPrintToStandardOutputWithoutADisplay) {
  const std::pair<QStringList, std::string> cases[] = {
      {{"--help"}, HelpText()},
      {{"--version"}, VersionText()},
      {{"--version", "--bogus"}, VersionText()},
  };
  for (const auto& [arguments, text] : cases) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "no-such-platform");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    process.start(QString::fromLatin1(VELMORA_EXECUTABLE), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), text);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");
  }
}

}  // namespace
}  // namespace velmora::testing
