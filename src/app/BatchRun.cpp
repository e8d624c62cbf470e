#include "app/BatchRun.h"

#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/BatchExport.h"
#include "app/BatchOutput.h"
#include "config/ConfigFile.h"
#include "config/EngineFile.h"
#include "config/FileIo.h"
#include "resources/Strings.h"
#include "search/SearchSession.h"
#include "search/TermListFile.h"
#include "ui/TextBridge.h"

namespace velmora {
namespace {

// Messages read as the window's would, with no one to answer them: on standard error.
void ReportProblem(const char* what, const std::string& path, const std::string& reason) {
  const QString text = QString::fromUtf8(what).arg(PathToQString(path), ToQString(reason));
  std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
}

// The engine table of the current directory's engines.json, each of the file's problems on
// standard error; false when there was one.
bool LoadBatchEngines() {
  EngineTableResult table = LoadEngineTable(CurrentDirectory());
  SetEngineTable(std::move(table.engines));
  for (const std::string& problem : table.problems) {
    std::fprintf(stderr, "velmora: %s\n", problem.c_str());
  }
  return table.problems.empty();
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

// One line per item in store order: a term as its label, a hit as TAB, length, TAB, title,
// TAB, URL; every text field escaped.
void PrintStore(const ResultStore& store, OutputLines& out) {
  for (int term = 0; term < store.TermCount(); ++term) {
    out.Write(EscapeBatchField(store.TermLabel(term)));
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const SearchResult& record = store.Hit(term, hit);
      out.Write("\t" + std::to_string(record.lengthSec) + "\t" + EscapeBatchField(record.title) +
                "\t" + EscapeBatchField(record.url));
    }
  }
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

}  // namespace

int RunBatch(const std::string& listPath, const std::optional<std::string>& exportPath) {
  // A reader that went away must not end the run unseen: a write then fails with EPIPE,
  // which is reported.
  std::signal(SIGPIPE, SIG_IGN);
  const bool enginesRead = LoadBatchEngines();
  const SettingsValues settings = LoadBatchSettings();
  SearchSession session;
  if (const std::optional<std::string> error = OpenTermList(session, listPath)) {
    ReportProblem(strings::kListReadFailed, listPath, *error);
    return 2;
  }
  const int terms = session.Store().TermCount();
  SearchToTheEnd(session, settings);
  OutputLines out(stdout);
  PrintStore(session.Store(), out);
  int status = ReportRun(session, settings, terms);
  // The other engines searched, but an engine the user wrote down could not.
  if (!enginesRead && status == 0) status = 1;
  if (exportPath) {
    const int exportStatus = ExportBatchResults(session.Store(), *exportPath);
    if (exportStatus != 0) status = exportStatus;
  }
  return CloseOutput(out, status);
}

}  // namespace velmora
