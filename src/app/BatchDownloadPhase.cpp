#include "app/BatchDownloadPhase.h"

#include "app/BatchDownloads.h"
#include "app/BatchOutput.h"
#include "downloads/TransferRate.h"
#include "playback/Playlist.h"

namespace velmora {
namespace {

// Tells the console what the downloads do and adds each finished link to the archive.
class BatchDownloadReporter : public BatchDownloadWatcher {
 public:
  BatchDownloadReporter(const BatchDownloadSetup& setup, BatchConsole& console,
                        const StopSignals& stops)
      : setup_(setup), console_(console), stops_(stops) {}

  void FileFinished(const BatchFile& file) override {
    if (setup_.archive == nullptr || archiveFailed_) return;
    if (const std::optional<std::string> error = setup_.archive->Add(file.url)) {
      // Said once: every later link would fail the same way.
      archiveFailed_ = true;
      console_.Error("cannot add to the archive \"" + EscapeBatchField(setup_.archivePath) +
                     "\": " + *error);
    }
  }

  void FileNoted(const BatchFile& file, const std::string& note) override {
    console_.Error(EscapeBatchField(file.path) + ": " + EscapeBatchField(note));
  }

  void FileFailed(const BatchFile& file, const std::string& reason) override {
    console_.Error("cannot download " + EscapeBatchField(file.url) + ": " +
                   EscapeBatchField(reason));
  }

  void Progressed(const BatchDownloadProgress& progress) override {
    console_.Progress(BatchDownloadProgressText(progress.ended, progress.total, progress.bytes,
                                                progress.bytesPerSecond),
                      progress.ended == progress.total);
  }

  int StopSignal() override { return stops_.received ? stops_.received() : 0; }

  bool ArchiveFailed() const { return archiveFailed_; }

 private:
  const BatchDownloadSetup& setup_;
  BatchConsole& console_;
  const StopSignals& stops_;
  bool archiveFailed_ = false;
};

}  // namespace

std::string BatchDownloadSummary(int downloaded, int skipped, int failed) {
  return std::to_string(downloaded) + " downloaded, " + std::to_string(skipped) + " skipped, " +
         std::to_string(failed) + " failed";
}

std::string BatchDownloadProgressText(int ended, int total, std::int64_t bytes,
                                      double bytesPerSecond) {
  std::string text = "downloading " + std::to_string(ended) + "/" + std::to_string(total) +
                     " files, " + SizeText(bytes);
  if (bytesPerSecond >= 0) text += ", " + SpeedText(bytesPerSecond);
  return text;
}

int DownloadBatchHits(const ResultStore& store, const BatchDownloadSetup& setup,
                      BatchConsole& console, const StopSignals& stops) {
  BatchPlanInputs inputs;
  inputs.dir = setup.dir;
  inputs.archived = setup.archive ? &setup.archive->Links() : nullptr;
  inputs.overwrite = setup.overwrite;
  inputs.ownFiles = setup.ownFiles;
  inputs.nameTemplate = setup.nameTemplate;
  inputs.tags = setup.tags;
  std::vector<SearchResult> hits;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      hits.push_back(store.Hit(term, hit));
      inputs.terms.emplace_back(store.TermText(term));
    }
  }
  const BatchDownloadPlan plan = PlanBatchDownloads(hits, inputs);
  if (stops.watch) stops.watch();
  for (const std::string& link : plan.streamOnly) {
    console.Note("not downloading " + EscapeBatchField(link) + ": its artist allows no download");
  }
  BatchDownloadReporter reporter(setup, console, stops);
  for (const BatchRefusedFile& refused : plan.refused) {
    reporter.FileFailed({refused.url, {}}, refused.reason);
  }
  const BatchDownloadTally tally = DownloadBatchFiles(plan.files, setup.limit, reporter);
  const int failed = tally.failed + static_cast<int>(plan.refused.size());
  console.EndProgress();
  console.Note(BatchDownloadSummary(tally.downloaded, plan.skipped, failed));
  if (tally.stopSignal != 0) return 128 + tally.stopSignal;
  return failed > 0 || reporter.ArchiveFailed() ? 1 : 0;
}

}  // namespace velmora
