#include "search/SearchRun.h"

#include <algorithm>
#include <system_error>

#include "config/Settings.h"
#include "engines/AcceptFilter.h"
#include "engines/AsciiText.h"
#include "engines/EngineQuery.h"
#include "engines/Engines.h"
#include "engines/PageFetch.h"
#include "engines/PageParsers.h"

namespace velmora {
namespace {

std::string HitTitleOf(const Engine& engine, const Candidate& candidate) {
  switch (engine.hitTitle) {
    case HitTitle::FromLink:
      return TitleFromLink(candidate.link);
    case HitTitle::FromPage:
      return candidate.title;
    case HitTitle::FromPageElseLink:
      break;
  }
  return candidate.title.empty() ? TitleFromLink(candidate.link) : candidate.title;
}

// One worker's search of one term over every enabled engine.
class TermSearch {
 public:
  TermSearch(const SearchJob& job, int termIndex, PageFetcher& fetcher, std::string& page)
      : job_(job),
        term_(job.run->terms[static_cast<std::size_t>(termIndex)]),
        removed_(job.run->removed[static_cast<std::size_t>(termIndex)]),
        fetcher_(fetcher),
        page_(page),
        limits_{job.run->settings.minSongLength, job.run->settings.maxSongLength,
                job.run->settings.saveMp3Only} {}

  void Run() {
    for (int engine = 0; engine < EngineCount(); ++engine) {
      if (!job_.run->settings.engineEnabled[engine]) continue;
      SearchReport report = Report(SearchReport::Kind::EngineSearched);
      // A term removed meanwhile has its remaining engines skipped.
      if (!removed_.load() && !Stopped()) report.results = SearchEngineSafely(engine);
      job_.sink->Post(std::move(report));
    }
    job_.sink->Post(Report(SearchReport::Kind::TermSearched));
  }

 private:
  bool Stopped() const { return job_.run->stopRequested.load(); }

  SearchReport Report(SearchReport::Kind kind) const {
    SearchReport report;
    report.runId = job_.run->id;
    report.kind = kind;
    report.term = term_.item;
    return report;
  }

  // A page whose results cannot be held (out of memory) adds nothing to the term.
  std::optional<EngineResults> SearchEngineSafely(int engine) {
    try {
      return SearchEngine(engine);
    } catch (...) {
      return std::nullopt;
    }
  }

  // Every request of the engine is counted; anything thrown (out of memory) ends the engine's
  // search as a failed request, not the program.
  std::optional<int> AskCounted(const Engine& engine, const OnCandidate& onCandidate) {
    bool counted = false;
    const OnRequest count = [&](bool ok, const std::string& failure) {
      counted = true;
      job_.run->requests.Count(ok, failure);
    };
    try {
      return AskEngine(engine, term_.text, fetcher_, page_, count, onCandidate);
    } catch (const std::exception& error) {
      if (!counted) job_.run->requests.Count(false, error.what());
    } catch (...) {
      if (!counted) job_.run->requests.Count(false, "an unknown error");
    }
    return std::nullopt;
  }

  // One engine's requests; a fetched page gives its accepted hits and the term's new label.
  std::optional<EngineResults> SearchEngine(int engine) {
    EngineResults results;
    const Engine& info = EngineTable()[static_cast<std::size_t>(engine)];
    const std::optional<int> found = AskCounted(info, [&](const Candidate& candidate) {
      if (!AcceptResult(candidate.link, candidate.length, limits_, candidate.fileType)) return;
      results.hits.push_back(
          SearchResult{candidate.length, HitTitleOf(info, candidate), candidate.link, engine});
    });
    if (!found) return std::nullopt;
    found_ += *found;
    accepted_ += static_cast<int>(results.hits.size());
    results.label = SearchedTermLabel(term_.text, accepted_, found_);
    return results;
  }

  const SearchJob& job_;
  const RunTerm& term_;
  const std::atomic<bool>& removed_;
  PageFetcher& fetcher_;
  std::string& page_;
  const AcceptLimits limits_;
  int found_ = 0;
  int accepted_ = 0;
};

}  // namespace

namespace {

// The value of an ASCII hex digit of either case; -1 for any other byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = LowerAscii(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// The byte a valid "%XX" at the start of text stands for; nothing for any other text.
std::optional<unsigned char> EscapedByte(std::string_view text) {
  if (text.size() < 3 || text[0] != '%') return std::nullopt;
  const int high = HexValue(text[1]);
  const int low = HexValue(text[2]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<unsigned char>(high * 16 + low);
}

// A title is shown in the tree and becomes a file name: a control byte a link spelled as an
// escape would break both, so it shows as a blank.
char TitleByte(unsigned char decoded) {
  return decoded < 0x20 || decoded == 0x7F ? ' ' : static_cast<char>(decoded);
}

}  // namespace

std::string TitleFromLink(std::string_view link) {
  const std::size_t slash = link.rfind('/');
  if (slash == std::string_view::npos) return "";
  std::string_view segment = link.substr(slash + 1);
  std::string title;
  title.reserve(segment.size());
  while (!segment.empty()) {
    if (const std::optional<unsigned char> decoded = EscapedByte(segment)) {
      title += TitleByte(*decoded);
      segment.remove_prefix(3);
    } else {
      title += segment.front();
      segment.remove_prefix(1);
    }
  }
  return title;
}

std::string SearchedTermLabel(std::string_view term, int accepted, int found) {
  return std::string(term) + " (" + std::to_string(accepted) + "/" + std::to_string(found) + ")";
}

void RequestTally::Count(bool ok, const std::string& failure) {
  std::lock_guard lock(mutex_);
  ++counts_.made;
  if (ok) return;
  if (counts_.failed++ == 0) counts_.firstFailure = failure;
}

RequestCounts RequestTally::Snapshot() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::unique_ptr<PageFetcher> MakeReusingFetcher(const std::atomic<bool>& stop) {
  return std::make_unique<PageFetcher>(FetchLimits{}, Connections::Reuse, &stop);
}

void SearchWorker(SearchJob job) {
  // The fetcher (with its connections) and the page buffer are kept for the worker's life.
  // A worker without one (out of memory) takes no term; the others take them all.
  std::unique_ptr<PageFetcher> fetcher;
  try {
    fetcher = job.run->makeFetcher(job.run->stopRequested);
  } catch (...) {
  }
  std::string page;
  const int termCount = static_cast<int>(job.run->terms.size());
  while (fetcher && !job.run->stopRequested.load()) {
    const int i = job.run->nextTerm.fetch_add(1);
    if (i >= termCount) break;
    TermSearch(job, i, *fetcher, page).Run();
  }
  fetcher.reset();
  SearchReport ended;
  ended.runId = job.run->id;
  ended.kind = SearchReport::Kind::WorkerEnded;
  job.sink->Post(std::move(ended));
  job.run->runningWorkers.fetch_sub(1);
}

std::optional<std::thread> StartThread(std::function<void()> work) {
  try {
    return std::thread(std::move(work));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

SearchRun::SearchRun(int id, std::vector<RunTerm> terms, SettingsValues settings, SearchSink& sink,
                     ThreadStarter starter, FetcherFactory makeFetcher)
    : state_(std::make_shared<SearchRunState>()), sink_(sink), starter_(std::move(starter)) {
  state_->id = id;
  state_->removed = std::make_unique<std::atomic<bool>[]>(terms.size());
  state_->terms = std::move(terms);
  state_->settings = std::move(settings);
  state_->makeFetcher = std::move(makeFetcher);
}

SearchRun::~SearchRun() {
  Stop();
  for (std::thread& thread : threads_) thread.join();
}

int SearchRun::Start(int workers) {
  int started = 0;
  workers = std::min(workers, kMaxSearchWorkers - static_cast<int>(threads_.size()));
  for (int w = 0; w < workers; ++w) {
    SearchJob job{&sink_, state_};
    // Counted before the thread runs, so Finished() never reports a run that is starting.
    state_->runningWorkers.fetch_add(1);
    std::optional<std::thread> thread = starter_([job] { SearchWorker(job); });
    if (!thread) {
      // A worker that cannot be started is skipped; the others take every term.
      state_->runningWorkers.fetch_sub(1);
      continue;
    }
    threads_.push_back(std::move(*thread));
    ++started;
  }
  return started;
}

void SearchRun::MarkRemoved(TreeItem term) {
  const std::vector<RunTerm>& terms = state_->terms;
  auto it = std::lower_bound(terms.begin(), terms.end(), term,
                             [](const RunTerm& t, TreeItem item) { return t.item < item; });
  if (it != terms.end() && it->item == term) state_->removed[it - terms.begin()].store(true);
}

bool SearchRun::HasUnclaimedTerms() const {
  return state_->nextTerm.load() < static_cast<int>(state_->terms.size());
}

void SearchRun::Stop() {
  state_->stopRequested.store(true);
}

bool SearchRun::Finished() const {
  return state_->runningWorkers.load() == 0;
}

}  // namespace velmora
