#pragma once

#include "search/SearchResult.h"

namespace velmora {

class MainWindow;
class TransfersWindow;

// Makes, shows and hands to the main window a new, empty "File Transfers" window, which
// deletes itself once closed. GUI thread.
TransfersWindow* OpenTransfersWindow(MainWindow& mainWnd);

// "Download" on a hit: proposes the file name made from the title in a save dialog (".mp3",
// opening in the default download directory when one is set), then adds a row to the open
// transfers window, or to a new one when none is open, and starts it. Nothing happens when
// the dialog is cancelled. GUI thread; returns at once.
void OnDownload(MainWindow& mainWnd, const SearchResult& result);

}  // namespace velmora
