/*
 * Runs the built program as a child process and collects how it ended, for tests of its batch
 * mode. StartProgram sets the environment, directory and arguments, and FinishProgram must follow
 * on the same QProcess; RunDemo and RunThrough do both in one call. The fixture keeps a local
 * catalogue server, whose URL is handed to the program as its HTTP proxy.
 */
#include "BatchProgram.h"

#include <QProcessEnvironment>

#include "config/ConfigFile.h"

namespace velmora::testing {

void StartProgram(QProcess& process, const std::string& dir, const QString& proxy,
                  const QStringList& arguments, const std::function<void(QProcess&)>& prepare) {
  // Runs first, so an environment or working directory set by prepare is replaced below.
  if (prepare) prepare(process);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("http_proxy", proxy);
  // An inherited no_proxy could let some hosts bypass the test's proxy.
  env.remove("no_proxy");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(QString::fromStdString(dir));
  process.start(QString::fromLatin1(VELMORA_EXECUTABLE), arguments);
}

Outcome FinishProgram(QProcess& process) {
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

Outcome RunDemo(const TempDir& dir, const QStringList& arguments) {
  // Declared before the process, so it is destroyed after it and serves for the whole run.
  catalogue::CatalogueServer server{catalogue::ServerOptions{}};
  std::string error;
  EXPECT_TRUE(server.Start(error)) << error;
  WriteFile(dir.File("demo-terms.txt"),
            ReadFile(VELMORA_SOURCE_DIR "/scripts/demo/demo-terms.txt"));
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, true, true, true};
  values.maxSearches = 6;
  EXPECT_FALSE(WriteConfigFile(dir.File("config.ini"), values));
  QProcess process;
  StartProgram(process, dir.path(), QString("http://127.0.0.1:%1").arg(server.Port()),
               QStringList{"--batch", "demo-terms.txt"} + arguments);
  return FinishProgram(process);
}

void BatchModeTest::SetUp() {
  GuiTest::SetUp();
  WriteFile(dir.File("catalogue.tsv"),
            "Test Artist\tKeeper\t100\t.mp3\n"
            "Test Artist\tToo Short\t50\t.mp3\n"
            "Band\tOther Song\t300\t.mp3\n");
  RestartServer({});
}

void BatchModeTest::RestartServer(catalogue::ServerOptions options) {
  // The old server is gone before the new one is made. The port may differ afterwards, so ask
  // ServerUrl again after a restart.
  server.reset();
  options.cataloguePath = dir.File("catalogue.tsv");
  server = std::make_unique<catalogue::CatalogueServer>(options);
  std::string error;
  ASSERT_TRUE(server->Start(error)) << error;
}

QString BatchModeTest::ServerUrl() const {
  return QString("http://127.0.0.1:%1").arg(server->Port());
}

Outcome BatchModeTest::RunThrough(const QString& proxy, const QStringList& arguments,
                                  const std::function<void(QProcess&)>& prepare) {
  QProcess process;
  StartProgram(process, dir.path(), proxy, arguments, prepare);
  return FinishProgram(process);
}

}  // namespace velmora::testing
