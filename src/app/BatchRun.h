#pragma once

#include "app/BatchArguments.h"
#include "app/BatchDownloadPhase.h"

namespace velmora {

// The headless batch mode: chooses where the settings live (ChooseConfigPlace: request's
// --config folder, the current directory's config.ini, else the XDG folder; another
// program's config.ini passed over is said on stderr), takes the engines of the engines.json
// there (each of its problems on stderr, and then exit status 1 after a run that otherwise
// succeeded), loads the config.ini there (a first run takes
// the defaults without asking and writes nothing; one that is there but cannot be read is a
// first run that says why on stderr), opens the list as "Browse..." would (and, with
// --download, makes the folder and reads the archive), presses "Search", waits for the run
// to end and prints the results tree to stdout (as JSON lines with request.json); with an
// export path it then writes every result there as the export command would; with a
// download folder it then downloads every hit there (DownloadBatchHits), stopping on the
// SIGINT or SIGTERM that stops tells. With request.best every output and the downloads hold
// each term's best hit alone (BestHitsOnly); with it or request.wantedPath the terms still
// wanted are settled at the end (StillWantedTerms, after the downloads), written to the
// wanted file when asked, and counted on the summary; they are no failure. SIGPIPE is ignored from
// the start, so a reader that went away is a write error like any other. Progress shows on stderr
// when it is a terminal. Returns the exit status: 0 after a run, 1 when it made no request or every
// request failed (the reason on stderr), when the export cannot be written, when stdout could not
// take the tree, when a download failed or the wanted file cannot be written; 2 when the list, the
// download folder or the archive cannot be used; 130 or 143 when SIGINT or SIGTERM stopped the
// downloads.
int RunBatch(const BatchRequest& request, const StopSignals& stops = {});

}  // namespace velmora
