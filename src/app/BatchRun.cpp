#include "app/BatchRun.h"

#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/BatchExport.h"
#include "app/BatchOutput.h"
#include "app/BatchPrint.h"
#include "config/ConfigFile.h"
#include "config/FileIo.h"
#include "resources/Strings.h"
#include "search/SearchSession.h"
#include "search/TermList.h"
#include "search/TermListFile.h"
#include "ui/TextBridge.h"

namespace velmora {
namespace {

// Messages read as the window's would, with no one to answer them: on standard error.
void ReportProblem(const char* what, const std::string& path, const std::string& reason) {
  const QString text = QString::fromUtf8(what).arg(PathToQString(path), ToQString(reason));
  std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
}

// The settings of config.ini in the current directory; a first run takes the defaults and
// writes nothing. No welcome dialog shows that a config.ini which is there could not be
// read, so standard error says it.
SettingsValues LoadBatchSettings() {
  const std::string path = JoinPath(CurrentDirectory(), kConfigFileName);
  StartSettings start = LoadStartSettings(path);
  if (!start.openError.empty()) {
    std::fprintf(stderr, "velmora: config.ini cannot be read: %s; using the first-run settings\n",
                 start.openError.c_str());
  }
  if (!start.readError.empty()) ReportProblem(strings::kSettingsReadFailed, path, start.readError);
  return std::move(start.values);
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

// Searches every term of the session with the settings and waits for the run's end on
// this thread, which is the session's.
void SearchToTheEnd(SearchSession& session, const SettingsValues& settings) {
  session.StartRun(settings);
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
}

// The tree as the request asks for it: text lines, or JSON lines.
void PrintStore(const SearchSession& session, const BatchRequest& request, OutputLines& out) {
  if (request.json) {
    PrintStoreAsJson(session.Store(), SplitTermLines(session.ListText()), out);
  } else {
    PrintStoreAsText(session.Store(), out);
  }
}

// What the run starts from once its inputs have been checked.
struct BatchStart {
  SettingsValues settings;
  SearchSession session;
};

// Checks and opens the run's inputs in order; the exit status when one of them cannot be
// used (its reason on standard error), nothing when the search may begin.
std::optional<int> PrepareBatch(const BatchRequest& request, BatchStart& start) {
  start.settings = LoadBatchSettings();
  if (const std::optional<std::string> error = OpenTermList(start.session, request.listPath)) {
    ReportProblem(strings::kListReadFailed, request.listPath, *error);
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int RunBatch(const BatchRequest& request) {
  // A reader that went away must not end the run unseen: a write then fails with EPIPE,
  // which is reported.
  std::signal(SIGPIPE, SIG_IGN);
  BatchStart start;
  if (const std::optional<int> status = PrepareBatch(request, start)) return *status;
  SearchSession& session = start.session;
  const int terms = session.Store().TermCount();
  SearchToTheEnd(session, start.settings);
  OutputLines out(stdout);
  PrintStore(session, request, out);
  int status = ReportRun(session, start.settings, terms);
  if (request.exportPath) {
    const int exportStatus = ExportBatchResults(session.Store(), *request.exportPath);
    if (exportStatus != 0) status = exportStatus;
  }
  return CloseOutput(out, status);
}

}  // namespace velmora
