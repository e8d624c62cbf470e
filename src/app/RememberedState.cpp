/*
 * Carries the main window's size, columns, sort and last list from one run to the next in a
 * WindowState. Restoring applies the state read and returns it whole; saving takes it back,
 * overwrites only the main window's fields and writes the rest as it came.
 */
#include "app/RememberedState.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/MainWindow.h"
#include "base/FileIo.h"
#include "search/ResultsTree.h"
#include "ui/FieldEscapes.h"

namespace velmora {

WindowState RestoreRememberedState(MainWindow& window) {
  WindowState state = ReadWindowState(WindowStatePath());
  // An unknown size comes back as an invalid QSize, and the window then keeps the size it has.
  if (const QSize size = ScreenSizeOf(state.mainWindow); size.isValid()) window.resize(size);
  window.Tree().RestoreColumnWidths(state.resultsColumns);
  if (state.sortColumn >= 0) {
    window.Tree().SortBy(state.sortColumn,
                         state.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  // With an error_code the check doesn't throw: a path that can't be examined counts as no file.
  std::error_code error;
  if (!state.lastList.empty() && std::filesystem::is_regular_file(state.lastList, error)) {
    window.OpenListFile(state.lastList);
  }
  return state;
}

WindowSize RememberedSize(const QWidget& window) {
  const bool sized = !window.isMaximized() && !window.isFullScreen();
  const QSize size =
      sized || !window.normalGeometry().isValid() ? window.size() : window.normalGeometry().size();
  return {size.width(), size.height()};
}

QSize ScreenSizeOf(const WindowSize& size) {
  if (!size.Known()) return {};
  const QSize wanted(size.width, size.height);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Width and height are limited separately: 2500x700 on an available 1920x1040 becomes 1920x700.
  return screen != nullptr ? wanted.boundedTo(screen->availableSize()) : wanted;
}

void SaveRememberedState(const MainWindow& window, WindowState state) {
  const std::string path = WindowStatePath();
  if (path.empty()) return;
  state.mainWindow = RememberedSize(window);
  state.resultsColumns = window.Tree().ColumnWidths();
  state.sortColumn = window.Tree().SortColumn();
  state.sortDescending = window.Tree().SortOrder() == Qt::DescendingOrder;
  state.lastList = window.ListPath();
  // A relative path is made absolute, since the next run may start in another directory and would
  // look for the list there.
  if (!state.lastList.empty() && state.lastList.front() != '/') {
    state.lastList = JoinPath(window.StartDir(), state.lastList);
  }
  if (std::optional<std::string> error = WriteWindowState(path, state)) {
    std::fprintf(stderr, "velmora: cannot save the window state to %s: %s\n",
                 EscapeBatchField(path).c_str(), EscapeBatchField(*error).c_str());
  }
}

}  // namespace velmora
