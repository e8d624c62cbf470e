#include "app/Application.h"

#include <QApplication>
#include <QMessageBox>

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/BatchArguments.h"
#include "app/BatchMode.h"
#include "app/HelpText.h"
#include "app/MainWindow.h"
#include "app/ProcessEnd.h"
#include "app/StartupArgs.h"
#include "app/Usage.h"
#include "app/VelmoraVersion.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui/AfterFirstFrame.h"
#include "ui/Translations.h"

namespace velmora {
namespace {

// The process end's seam, which tests replace. Set and used on the GUI thread only. A
// function static, so it exists before any other static needs it.
std::function<void(int)>& ProcessEnder() {
  static std::function<void(int)> ender;
  return ender;
}

// The arguments Qt has left in argv, the program's name aside.
std::vector<std::string> RemainingArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

// The network layer (libcurl is loaded then, and TLS reads its configuration); a message box
// says when it cannot start, and the event loop then ends with status 1.
void StartNetworkOrQuit() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) return;
  QMessageBox::warning(nullptr, QString::fromUtf8(strings::kAppTitle),
                       UiText(strings::kNetworkInitFailed));
  QApplication::exit(1);
}

int RunWindow(const WindowStart& start) {
  MainWindow mainWindow;
  mainWindow.Initialise(MainWindow::FirstRun::AskUser, start.configDir);
  // Neither is needed for the first frame. A search cannot start before the window shows,
  // and the first request would start the network layer in any case; starting it here tells
  // of a failure at once. The icon's engine is a plugin to load.
  new AfterFirstFrame(mainWindow, [] {
    QApplication::setWindowIcon(AppIcon());
    StartNetworkOrQuit();
  });
  mainWindow.show();
  if (start.listPath) OpenStartupList(mainWindow, *start.listPath);
  return QApplication::exec();
}

}  // namespace

void OpenStartupList(MainWindow& window, const std::string& argument) {
  // The label shows a full path, as a file dialog would give it; the name is not resolved
  // further, so a link keeps its own name.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
  window.OpenListFile(error ? argument : absolute.string());
}

namespace {

int RunWindowMode(int argc, char** argv) {
  std::string problem = UnknownOptionProblem(argc, argv);
  if (!problem.empty()) return Usage(problem.c_str());
  // Qt keeps pointers into argv, so the renamed option's text outlives the QApplication.
  GeometryOptionName geometryOption;
  UseGeometryOptionOnEveryPlatform(argc, argv, geometryOption);
  QApplication app(argc, argv);
  const WindowStart start = ParseWindowArguments(RemainingArguments(argc, argv));
  if (!start.problem.empty()) return Usage(start.problem.c_str());
  InstallTranslators(app);
  QApplication::setApplicationName(QString::fromUtf8(strings::kAppTitle));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kVelmoraAppId));
  return RunWindow(start);
}

}  // namespace

void EndProcess(int exitCode) {
  if (ProcessEnder()) {
    ProcessEnder()(exitCode);
    return;
  }
  std::fflush(nullptr);
  _exit(exitCode);
}

void SetProcessEnder(std::function<void(int)> ender) {
  ProcessEnder() = std::move(ender);
}

int Application::Run(int argc, char** argv) {
  if (const std::optional<std::string> info =
          InfoRequested(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(info->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::string problem;
  const std::optional<BatchRequest> request =
      ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!problem.empty()) return Usage(problem.c_str());
  return request ? RunBatchMode(*request) : RunWindowMode(argc, argv);
}

}  // namespace velmora
