#include "app/SearchApp.h"

#include <QApplication>
#include <QMessageBox>

#include <curl/curl.h>

#include "app/MainDlg.h"
#include "resources/Resources.h"
#include "resources/Strings.h"

namespace velmora {

int CSearchApp::Run(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(strings::kAppTitle));
  QApplication::setWindowIcon(AppIcon());

  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    QMessageBox::warning(nullptr, QString::fromUtf8(strings::kAppTitle),
                         QString::fromUtf8(strings::kNetworkInitFailed));
    return 1;
  }

  CMainDlg mainDlg;
  mainDlg.Initialise();
  mainDlg.show();
  return QApplication::exec();
}

}  // namespace velmora
