#include "search/SearchRunOrder.h"

#include <array>
#include <span>
#include <utility>

#include "search/SearchRun.h"

namespace velmora {

void TermReportOrder::Finish(SearchSink& sink, std::size_t lane, std::size_t termIndex,
                             TreeItem term, std::string_view termText, int slot,
                             std::optional<EngineOutcome> outcome, bool hasEngine) {
  if (slots_ == 1) {
    // One engine: its answer is the whole term, and nothing can come before it.
    OpenTerm alone;
    if (!hasEngine) {
      SearchReport searched = TermSearchedReport(term);
      sink.PostAll(std::span<SearchReport>(&searched, 1), lane);
      return;
    }
    PostLastWithTermSearched(sink, lane, EngineReport(term, termText, alone, std::move(outcome)),
                             term);
    return;
  }
  Stripe& stripe = stripes_[termIndex % kStripes];
  // Posting under the lock keeps the term's reports in order: a later engine's worker waits
  // here until the earlier one has posted. Post never waits, so neither does this.
  std::lock_guard lock(stripe.mutex);
  OpenTerm& open = OpenTermOf(stripe, termIndex);
  if (slot != open.nextSlot) {
    open.held[static_cast<std::size_t>(slot)] = HeldSlot{true, std::move(outcome)};
    return;
  }
  // The first engine's poster names the term's lane; the later ones post on it too.
  if (open.nextSlot == 0) open.lane = lane;
  SearchReport pending = EngineReport(term, termText, open, std::move(outcome));
  for (;;) {
    ++open.nextSlot;
    if (open.nextSlot == slots_) break;
    HeldSlot& next = open.held[static_cast<std::size_t>(open.nextSlot)];
    sink.PostAll(std::span<SearchReport>(&pending, 1), open.lane);
    if (!next.finished) return;
    pending = EngineReport(term, termText, open, std::move(next.outcome));
  }
  PostLastWithTermSearched(sink, open.lane, std::move(pending), term);
  open.termIndex = kNoTerm;
}

TermReportOrder::OpenTerm& TermReportOrder::OpenTermOf(Stripe& stripe, std::size_t termIndex) {
  OpenTerm* free = nullptr;
  for (OpenTerm& open : stripe.open) {
    if (open.termIndex == termIndex) return open;
    if (open.termIndex == kNoTerm && free == nullptr) free = &open;
  }
  // Growing the vector may move its entries, so a reference to one is good only while the stripe's
  // lock is held.
  if (free == nullptr) free = &stripe.open.emplace_back();
  free->termIndex = termIndex;
  free->nextSlot = 0;
  free->accepted = 0;
  free->found = 0;
  free->held.assign(static_cast<std::size_t>(slots_), HeldSlot{});
  return *free;
}

SearchReport TermReportOrder::EngineReport(TreeItem term, std::string_view termText, OpenTerm& open,
                                           std::optional<EngineOutcome> outcome) const {
  SearchReport report;
  report.runId = runId_;
  report.kind = SearchReport::Kind::EngineSearched;
  report.term = term;
  if (outcome) {
    open.accepted += static_cast<int>(outcome->hits.size());
    open.found += outcome->found;
    report.results = EngineResults{std::move(outcome->hits), termText, open.accepted, open.found};
  }
  return report;
}

SearchReport TermReportOrder::TermSearchedReport(TreeItem term) const {
  SearchReport report;
  report.runId = runId_;
  report.kind = SearchReport::Kind::TermSearched;
  report.term = term;
  return report;
}

void TermReportOrder::PostLastWithTermSearched(SearchSink& sink, std::size_t lane,
                                               SearchReport last, TreeItem term) const {
  std::array<SearchReport, 2> reports{std::move(last), TermSearchedReport(term)};
  sink.PostAll(reports, lane);
}

}  // namespace velmora
