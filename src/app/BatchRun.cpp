#include "app/BatchRun.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/BatchExport.h"
#include "app/BatchOutput.h"
#include "config/ConfigFile.h"
#include "config/FileIo.h"
#include "resources/Strings.h"
#include "search/SearchSession.h"
#include "ui/TextBridge.h"

namespace velmora {
namespace {

// Messages read as the window's would, with no one to answer them: on standard error.
void ReportProblem(const char* what, const std::string& path, const std::string& reason) {
  const QString text = QString::fromUtf8(what).arg(PathToQString(path), ToQString(reason));
  std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
}

// The settings of config.ini in the current directory; a first run takes the defaults and
// writes nothing.
SettingsValues LoadBatchSettings() {
  const std::string path = JoinPath(CurrentDirectory(), kConfigFileName);
  StartSettings start = LoadStartSettings(path);
  if (!start.readError.empty()) ReportProblem(strings::kSettingsReadFailed, path, start.readError);
  return std::move(start.values);
}

void WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// One line per item in store order: a term as its label, a hit as TAB, length, TAB, title,
// TAB, URL; every text field escaped.
void PrintStore(const ResultStore& store) {
  for (int term = 0; term < store.TermCount(); ++term) {
    WriteLine(EscapeBatchField(store.TermLabel(term)));
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const SearchResult& record = store.Hit(term, hit);
      WriteLine("\t" + std::to_string(record.lengthSec) + "\t" + EscapeBatchField(record.title) +
                "\t" + EscapeBatchField(record.url));
    }
  }
  std::fflush(stdout);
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
  const SettingsValues settings = LoadBatchSettings();
  SearchSession session;
  FileReadResult read = ReadWholeFile(listPath);
  if (!read.ok) {
    ReportProblem(strings::kListReadFailed, listPath, read.error);
    return 2;
  }
  session.SetListPath(listPath);
  session.SetListText(std::move(read.text));
  session.RebuildTerms(session.ListText());
  const int terms = session.Store().TermCount();
  SearchToTheEnd(session, settings);
  PrintStore(session.Store());
  int status = ReportRun(session, settings, terms);
  if (exportPath) {
    const int exportStatus = ExportBatchResults(session.Store(), *exportPath);
    if (exportStatus != 0) status = exportStatus;
  }
  return status;
}

}  // namespace velmora
