#include "app/Application.h"

#include <QApplication>
#include <QMessageBox>

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/BatchArguments.h"
#include "app/BatchRun.h"
#include "app/MainWindow.h"
#include "app/ProcessEnd.h"
#include "app/StartupArgs.h"
#include "resources/Resources.h"
#include "resources/Strings.h"

namespace velmora {
namespace {

constexpr int kUsageStatus = 2;

// The process end's seam, which tests replace. Set and used on the GUI thread only. A
// function static, so it exists before any other static needs it.
std::function<void(int)>& ProcessEnder() {
  static std::function<void(int)> ender;
  return ender;
}

// The number of the first SIGINT or SIGTERM caught while the batch mode downloads; 0 while
// none has been. Set by the handler alone, which does nothing else: a lock-free atomic store
// is all a handler may safely do here. Read by the batch mode's thread.
std::atomic<int>& CaughtStopSignal() {
  static std::atomic<int> caught{0};
  static_assert(std::atomic<int>::is_always_lock_free);
  return caught;
}

void NoteStopSignal(int number) {
  int none = 0;
  CaughtStopSignal().compare_exchange_strong(none, number);
}

// From now on SIGINT and SIGTERM stop the downloads instead of the process, which then ends
// once their partial files are gone.
void WatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignalCaught() {
  return CaughtStopSignal().load();
}

// Every line on standard error starts with the program's name, so a script's log tells
// whose it is.
int Usage(const char* problem) {
  std::fprintf(stderr,
               "velmora: %s\n"
               "velmora: usage: velmora [Qt options] [LIST]\n"
               "velmora: usage: velmora --batch LIST [--export FILE] [--json] [--quiet]"
               " [--download DIR [--overwrite] [--archive FILE] [--name-template T]"
               " [--tags | --no-tags]]\n",
               problem);
  return kUsageStatus;
}

// The arguments Qt has left in argv, the program's name aside.
std::vector<std::string> RemainingArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

int RunWindow(const WindowStart& start) {
  MainWindow mainWindow;
  mainWindow.Initialise();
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

// The batch mode opens no window, so it runs on Qt Core alone: no display, no platform.
int RunBatchMode(int argc, char** argv, const BatchRequest& request) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8(strings::kAppTitle));
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "velmora: %s\n", strings::kNetworkInitFailed);
    return 1;
  }
  return RunBatch(request, {&WatchStopSignals, &StopSignalCaught});
}

int RunWindowMode(int argc, char** argv) {
  std::string problem = UnknownOptionProblem(argc, argv);
  if (!problem.empty()) return Usage(problem.c_str());
  // Qt keeps pointers into argv, so the renamed option's text outlives the QApplication.
  GeometryOptionName geometryOption;
  UseGeometryOptionOnEveryPlatform(argc, argv, geometryOption);
  QApplication app(argc, argv);
  const WindowStart start = ParseWindowArguments(RemainingArguments(argc, argv));
  if (!start.problem.empty()) return Usage(start.problem.c_str());
  QApplication::setApplicationName(QString::fromUtf8(strings::kAppTitle));
  QApplication::setWindowIcon(AppIcon());
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    QMessageBox::warning(nullptr, QString::fromUtf8(strings::kAppTitle),
                         QString::fromUtf8(strings::kNetworkInitFailed));
    return 1;
  }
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
  std::string problem;
  const std::optional<BatchRequest> request =
      ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!problem.empty()) return Usage(problem.c_str());
  return request ? RunBatchMode(argc, argv, *request) : RunWindowMode(argc, argv);
}

}  // namespace velmora
