#include "app/BatchRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/BatchArchive.h"
#include "app/BatchBest.h"
#include "app/BatchConsole.h"
#include "app/BatchExport.h"
#include "app/BatchOutput.h"
#include "app/BatchPrint.h"
#include "app/BatchText.h"
#include "base/FileIo.h"
#include "config/ConfigFile.h"
#include "config/ConfigPlace.h"
#include "config/EngineFile.h"
#include "resources/Strings.h"
#include "search/SearchSession.h"
#include "search/TermListFile.h"

namespace velmora {
namespace {

// The exit status of a run whose inputs cannot be used.
constexpr int kUnusableInput = 2;

// Messages read as the window's would, with no one to answer them: on standard error, on
// one line as every line there is, so the message's line break is a blank and the path's and
// the reason's control bytes are escapes.
void ReportProblem(const char* what, const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "velmora: %s\n", BatchMessageLine(what, path, reason).c_str());
}

// The engine table of the settings' folder's engines.json, each of the file's problems on
// standard error; false when there was one.
bool LoadBatchEngines(const ConfigPlace& place, BatchConsole& console) {
  EngineTableResult table = LoadEngineTable(place.dir);
  SetEngineTable(std::move(table.engines));
  for (const std::string& problem : table.problems) console.Error(problem);
  return table.problems.empty();
}

// The settings of the place's config.ini; a first run takes the defaults and writes nothing. No
// welcome dialog shows that a config.ini which is there could not be read, so standard error says
// it.
StartSettings LoadBatchSettings(const std::string& path) {
  StartSettings start = LoadStartSettings(path);
  if (!start.openError.empty()) {
    std::fprintf(stderr, "velmora: config.ini cannot be read: %s; using the first-run settings\n",
                 start.openError.c_str());
  }
  if (!start.readError.empty()) ReportProblem(strings::kSettingsReadFailed, path, start.readError);
  return start;
}

// Closes standard output; 1 (with the reason on standard error) when the tree did not all
// get there, else status.
int CloseOutput(OutputLines& out, int status) {
  const std::optional<std::string> error = out.Close();
  if (!error) return status;
  std::fprintf(stderr, "velmora: cannot write the output: %s\n", error->c_str());
  return 1;
}

// Says on standard error why a run failed or how many of its requests did; the exit status.
int ReportRun(const SearchSession& session, const SettingsValues& settings, int terms) {
  BatchRunFacts facts;
  facts.terms = terms;
  facts.enabledEngines = settings.EnabledEngineCount();
  facts.maxSearches = settings.maxSearches;
  facts.requests = session.Requests();
  const BatchVerdict verdict = JudgeBatchRun(facts);
  if (!verdict.message.empty()) std::fprintf(stderr, "%s\n", verdict.message.c_str());
  return verdict.status;
}

// "searching 120/500 terms" on the console's progress line as the terms are searched, and
// "Openverse asks to wait 59 s" in its place while the run waits for a service.
class SearchedTerms : public SearchProgress {
 public:
  SearchedTerms(BatchConsole& console, int terms) : console_(console), terms_(terms) { Show(); }
  void RunStepped(bool advance) override {
    if (advance) return;
    ++searched_;
    Show();
  }
  void RunWaiting(const std::string& text) override {
    waiting_ = text;
    Show(true);
  }

 private:
  void Show(bool now = false) {
    if (!waiting_.empty()) {
      console_.Progress(waiting_, true);
      return;
    }
    console_.Progress(
        "searching " + std::to_string(searched_) + "/" + std::to_string(terms_) + " terms",
        now || searched_ == 0 || searched_ == terms_);
  }

  BatchConsole& console_;
  int terms_;
  int searched_ = 0;
  std::string waiting_;
};

// Searches every term of the session with the settings and waits for the run's end on
// this thread, which is the session's. Only a run whose bests are then chosen keeps the titles
// hits' links make (RunSettings::keepLinkTitles).
void SearchToTheEnd(SearchSession& session, const SettingsValues& settings, bool choosesBests,
                    BatchConsole& console) {
  SearchedTerms progress(console, session.Store().TermCount());
  session.SetProgress(&progress);
  RunSettings run = RunSettingsOf(settings);
  run.keepLinkTitles = choosesBests;
  session.StartRun(run);
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
  session.SetProgress(nullptr);
  console.EndProgress();
}

// The tree as the request asks for it: text lines, or JSON lines.
void PrintStore(const ResultStore& store, const BatchRequest& request, OutputLines& out) {
  if (request.json) {
    PrintStoreAsJson(store, out);
  } else {
    PrintStoreAsText(store, out);
  }
}

// What the run starts from once its inputs have been checked.
struct BatchStart {
  bool enginesRead = true;  // engines.json, if any, had no problem
  SettingsValues settings;
  SearchSession session;
  BatchArchive archive;
  BatchDownloadSetup downloads;
  // With --best or --wanted, each term's best hit, and with --best the store of those alone,
  // which every output and the downloads then take in place of the session's.
  std::vector<BestFile> choices;
  std::optional<ResultStore> bestOnly;
  bool wantedUnwritten = false;  // the --wanted file could not be written

  const ResultStore& Output() const { return bestOnly ? *bestOnly : session.Store(); }
};

// Whether a folder's permission bits refuse new files to this process. The system answers for
// an ordinary user; root passes any bits, so for root a folder without a single write bit is
// read-only all the same, as its owner meant it.
bool ReadOnlyByBits(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (::geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return ::access(folder.c_str(), W_OK | X_OK) != 0;
}

// The nearest folder of path that exists: where a missing download folder would be made.
std::filesystem::path ExistingAncestor(const std::filesystem::path& path) {
  std::filesystem::path folder = std::filesystem::absolute(path).lexically_normal();
  std::error_code error;
  while (!std::filesystem::exists(folder, error) && folder.has_relative_path()) {
    folder = folder.parent_path();
  }
  return folder;
}

// Why no file can be made in dir (a read-only mount, a full disk, ...), found by making one
// and removing it; nothing when one could be.
std::optional<std::string> TryMakingAFile(const std::string& dir) {
  std::string name = JoinPath(dir, ".velmora-XXXXXX");
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return std::string(std::strerror(errno));
  ::close(fd);
  ::unlink(name.c_str());
  return std::nullopt;
}

// Makes the download folder when it is missing and checks that it takes files, before the
// search, so that a run never searches for a folder it cannot fill; the reason when not.
std::optional<std::string> DownloadFolderProblem(const std::string& dir) {
  std::error_code error;
  // A missing folder would be made in a read-only one: that writes there as well.
  if (!std::filesystem::is_directory(dir, error) && ReadOnlyByBits(ExistingAncestor(dir))) {
    return std::string(std::strerror(EACCES));
  }
  std::filesystem::create_directories(dir, error);
  if (error) return error.message();
  if (!std::filesystem::is_directory(dir, error)) return std::string("Not a directory");
  if (ReadOnlyByBits(dir)) return std::string(std::strerror(EACCES));
  return TryMakingAFile(dir);
}

std::optional<int> OpenDownloadFolder(const std::string& dir, BatchConsole& console) {
  const std::optional<std::string> problem = DownloadFolderProblem(dir);
  if (!problem) return std::nullopt;
  console.Error("cannot use the download folder \"" + EscapeBatchField(dir) + "\": " + *problem);
  return kUnusableInput;
}

std::optional<int> OpenArchive(const std::string& path, BatchArchive& archive,
                               BatchConsole& console) {
  const std::optional<std::string> error = archive.Open(path);
  if (!error) return std::nullopt;
  console.Error("cannot use the archive \"" + EscapeBatchField(path) + "\": " + *error);
  return kUnusableInput;
}

// What --download needs, checked before the search so a run never searches for nothing.
std::optional<int> PrepareDownloads(const BatchRequest& request, const ConfigPlace& place,
                                    const StartSettings& settings, BatchStart& start,
                                    BatchConsole& console) {
  BatchDownloadSetup& setup = start.downloads;
  setup.dir = *request.downloadDir;
  setup.overwrite = request.overwrite;
  setup.limit = settings.values.maxDownloads;
  setup.nameTemplate = request.nameTemplate.value_or(settings.values.nameTemplate);
  setup.tags = request.tags.value_or(settings.values.writeTags);
  setup.ownFiles = {request.listPath, place.configPath, JoinPath(place.dir, kEngineFileName)};
  if (request.archivePath) setup.ownFiles.push_back(*request.archivePath);
  if (request.exportPath) setup.ownFiles.push_back(*request.exportPath);
  if (request.wantedPath) setup.ownFiles.push_back(*request.wantedPath);
  if (std::optional<int> status = OpenDownloadFolder(setup.dir, console)) return status;
  if (!request.archivePath) return std::nullopt;
  setup.archive = &start.archive;
  setup.archivePath = *request.archivePath;
  return OpenArchive(setup.archivePath, start.archive, console);
}

// Checks and opens the run's inputs in order; the exit status when one of them cannot be
// used (its reason on standard error), nothing when the search may begin.
std::optional<int> PrepareBatch(const BatchRequest& request, BatchStart& start,
                                BatchConsole& console) {
  const ConfigPlace place = ChooseConfigPlace(CurrentDirectory(), request.configDir);
  if (!place.passedOver.empty()) {
    ReportProblem(strings::kForeignConfigLeft, place.passedOver, place.configPath);
  }
  // The engines come first: config.ini holds a switch for each of them.
  start.enginesRead = LoadBatchEngines(place, console);
  const StartSettings settings = LoadBatchSettings(place.configPath);
  start.settings = settings.values;
  if (const std::optional<std::string> error = OpenTermList(start.session, request.listPath)) {
    ReportProblem(strings::kListReadFailed, request.listPath, *error);
    return kUnusableInput;
  }
  if (!request.downloadDir) return std::nullopt;
  return PrepareDownloads(request, place, settings, start, console);
}

// The search's results on stdout and in the export file; the exit status so far.
int WriteResults(const BatchRequest& request, const BatchStart& start, int terms) {
  OutputLines out(stdout);
  PrintStore(start.Output(), request, out);
  int status = ReportRun(start.session, start.settings, terms);
  // The other engines searched, but an engine the user wrote down could not.
  if (!start.enginesRead && status == 0) status = 1;
  if (request.exportPath) {
    const int exportStatus = ExportBatchResults(start.Output(), *request.exportPath);
    if (exportStatus != 0) status = exportStatus;
  }
  return CloseOutput(out, status);
}

// Chooses each term's best hit when the request asks for the best or the terms still wanted.
void ChooseBestHits(const BatchRequest& request, BatchStart& start) {
  if (!request.best && !request.wantedPath) return;
  start.choices = ChooseBestFileOfEachTerm(start.session.Store());
  if (request.best) start.bestOnly = BestHitsOnly(start.session.Store(), start.choices);
}

// Settles the terms still wanted (StillWantedTerms, over every hit the search found) and
// writes them where --wanted asks, the reason on standard error when that fails; the
// summary's text for them.
std::string SettleStillWanted(const BatchRequest& request, BatchStart& start,
                              BatchConsole& console) {
  std::optional<FilesThere> files;
  if (request.downloadDir) {
    files = FilesThere{*request.downloadDir, start.downloads.nameTemplate,
                       start.downloads.archive ? &start.archive.Links() : nullptr};
  }
  const ResultStore& store = start.session.Store();
  const std::vector<int> rows = StillWantedTerms(store, start.choices, files ? &*files : nullptr);
  if (request.wantedPath) {
    if (const std::optional<std::string> error =
            WriteWantedTerms(*request.wantedPath, store, rows)) {
      console.Error("cannot write the terms still wanted \"" +
                    EscapeBatchField(*request.wantedPath) + "\": " + EscapeBatchField(*error));
      start.wantedUnwritten = true;
    }
  }
  return StillWantedText(rows.size());
}

// The process ends once the batch run returns, and a long run's store holds a few allocations
// for every hit: freeing them one by one takes longer than printing them. So the store, whose
// output is flushed by now, moves into static storage, and the system takes its memory back
// whole at the process's end; the leak checker still reaches it there, so it reports no leak.
// The session keeps an empty store. Called once per process: the batch mode runs once.
void LeaveStoreToProcessEnd(SearchSession& session) {
  static const ResultStore* const kept = new ResultStore(std::move(session.Store()));
  static_cast<void>(kept);
}

}  // namespace

int RunBatch(const BatchRequest& request, const StopSignals& stops) {
  // A reader that went away must not end the run unseen: a write then fails with EPIPE,
  // which is reported.
  std::signal(SIGPIPE, SIG_IGN);
  BatchConsole console(stderr, request.quiet, isatty(STDERR_FILENO) == 1);
  BatchStart start;
  if (const std::optional<int> status = PrepareBatch(request, start, console)) return *status;
  const int terms = start.session.Store().TermCount();
  const bool settles = request.best || request.wantedPath;
  SearchToTheEnd(start.session, start.settings, settles, console);
  ChooseBestHits(request, start);
  int status = WriteResults(request, start, terms);
  if (!request.downloadDir) {
    // No downloads, so no summary of theirs: the terms still wanted get one of their own.
    if (settles) console.Note(SettleStillWanted(request, start, console));
    LeaveStoreToProcessEnd(start.session);
    return start.wantedUnwritten && status == 0 ? 1 : status;
  }
  if (settles) {
    start.downloads.stillWanted = [&] { return SettleStillWanted(request, start, console); };
  }
  const int downloadStatus = DownloadBatchHits(start.Output(), start.downloads, console, stops);
  LeaveStoreToProcessEnd(start.session);
  if (start.wantedUnwritten && status == 0) status = 1;
  // A stop signal's status says more than a failure before it.
  return downloadStatus > 1 || status == 0 ? downloadStatus : status;
}

}  // namespace velmora
