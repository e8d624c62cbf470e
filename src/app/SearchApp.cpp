/*
 * Turns the command line into a batch run or a window run and returns the process's exit status.
 * Arguments are judged before QApplication is built, so a usage error needs no display. Qt and
 * then curl are set up before either run starts.
 */
#include "app/SearchApp.h"

#include <QApplication>
#include <QMessageBox>

#include <curl/curl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/BatchExport.h"
#include "app/BatchRun.h"
#include "app/MainDlg.h"
#include "resources/Resources.h"
#include "resources/Strings.h"

namespace velmora {
namespace {

constexpr int kUsageStatus = 2;

int Usage(const char* problem) {
  std::fprintf(stderr, "velmora: %s\nusage: velmora [--batch LIST [--export FILE]]\n", problem);
  return kUsageStatus;
}

int RunWindow() {
  CMainDlg mainDlg;
  mainDlg.Initialise();
  mainDlg.show();
  return QApplication::exec();
}

}  // namespace

int CSearchApp::Run(int argc, char** argv) {
  std::string problem;
  const std::optional<BatchRequest> request =
      ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!problem.empty()) return Usage(problem.c_str());
  const bool batch = request.has_value();
  // Without a batch request the window run takes no arguments at all, so even one of Qt's own
  // options ends here with status 2.
  if (argc > 1 && !batch) return Usage("unknown argument");
  // The batch mode shows no window, so it needs no display.
  if (batch) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(strings::kAppTitle));
  QApplication::setWindowIcon(AppIcon());

  // Comes after QApplication because a failure in window mode is shown in a message box.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    if (batch) {
      std::fprintf(stderr, "velmora: %s\n", strings::kNetworkInitFailed);
    } else {
      QMessageBox::warning(nullptr, QString::fromUtf8(strings::kAppTitle),
                           QString::fromUtf8(strings::kNetworkInitFailed));
    }
    return 1;
  }
  return batch ? RunBatch(request->listPath, request->exportPath) : RunWindow();
}

}  // namespace velmora
