#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/BatchArchive.h"
#include "app/BatchConsole.h"

namespace velmora {

class ResultStore;

// How the batch mode learns of SIGINT and SIGTERM. watch installs the handlers (as the
// downloads begin); received gives the number of the first of them caught since, 0 while
// none has been. The handlers' state is the process's, kept by the application object.
struct StopSignals {
  void (*watch)() = nullptr;
  int (*received)() = nullptr;
};

// What --download needs beside the results: the folder (made already), whether existing
// files are fetched again, the archive (open, or never opened without --archive) and its
// path for messages, how many downloads run at once, and the run's own files, which no
// download replaces (BatchPlanInputs).
struct BatchDownloadSetup {
  std::string dir;
  bool overwrite = false;
  BatchArchive* archive = nullptr;
  std::string archivePath;
  int limit = 0;
  std::vector<std::string> ownFiles;
  std::string nameTemplate;  // "" for the default
  bool tags = false;
  // With --best or --wanted: called once the downloads have ended (or stopped), before the
  // summary, to settle the terms still wanted; the summary then ends with its text
  // (", 28 still wanted"). Without it the summary is the three counts alone.
  std::function<std::string()> stillWanted;
};

// Downloads every hit of the store as --download does, with the failures, the progress and
// the summary ("N downloaded, N skipped, N failed") on the console; a hit refused before its
// request (a directory at its name) is a failure too. A hit whose artist allows no download
// is skipped, with a note that names its link ("not downloading LINK: its artist allows no
// download"). Returns the exit status: 0 when every download finished, 1 when one failed or
// a link could not be added to the archive, 128 + the signal's number when a stop signal
// ended the downloads.
int DownloadBatchHits(const ResultStore& store, const BatchDownloadSetup& setup,
                      BatchConsole& console, const StopSignals& stops);

// "velmora: 12 downloaded, 3 skipped, 1 failed" without its "velmora: ".
std::string BatchDownloadSummary(int downloaded, int skipped, int failed);

// "downloading 3/40 files, 12.0 MB, 4.1 MB/s" (the speed only when known).
std::string BatchDownloadProgressText(int ended, int total, std::int64_t bytes,
                                      double bytesPerSecond);

}  // namespace velmora
