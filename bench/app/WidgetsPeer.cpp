// The window start's peer: a Qt Widgets hello world, which shows its window and runs until
// it is told to end.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("Hello, world");
  label.show();
  return QApplication::exec();
}
