// The main of the GUI tests: one QApplication for the whole run, on the offscreen platform
// unless the environment asks for another, and the network layer set up as the program does.
#include <gtest/gtest.h>

#include <QApplication>

#include <curl/curl.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
