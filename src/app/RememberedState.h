#pragma once

#include <QWidget>

#include "config/WindowState.h"

namespace velmora {

class MainWindow;

// The state file's place: WindowStatePath(), read once at start and written once at close.

// Reads the state file and gives the main window back what it remembers: its size (within
// the screen), the results tree's column widths and sort, and the last term list, opened as
// "Browse..." opens it when it is still there (no search starts). A missing or broken file
// changes nothing. Call once the settings are loaded, before the window is shown. Returns
// the state read, which the window keeps for the transfers window and for SaveRememberedState.
WindowState RestoreRememberedState(MainWindow& window);

// A window's size to remember: its size when it is neither maximized nor full screen, else
// the size it comes back to.
WindowSize RememberedSize(const QWidget& window);

// A remembered size as a window takes it, within the screen; an invalid QSize when unknown.
QSize ScreenSizeOf(const WindowSize& size);

// Writes state with the main window's part as the window is now. A failure is told on
// standard error only: the window is closing, and what is lost is only how it looked.
void SaveRememberedState(const MainWindow& window, WindowState state);

}  // namespace velmora
