#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/ResultStore.h"

namespace velmora {

struct SearchReport;
class SearchSink;

// How far apart data that different cores write is kept: two cache lines of the machines the
// program runs on (x86-64, AArch64), since their cores' adjacent-line prefetchers fetch lines
// in pairs, and a line beside one that another core writes is taken from that core as well.
inline constexpr std::size_t kWrittenApart = 128;

// What one engine's requests gave a term, before the term's label counts it: the accepted
// hits and how many candidates its pages held.
struct EngineOutcome {
  std::vector<SearchResult> hits;
  int found = 0;
};

// Puts the engines' answers for each term back into engine order. Workers take a term's
// engines as separate requests and finish them in any order; a term's reports must still
// reach the sink as one worker searching its engines one after another would post them: an
// EngineSearched per engine in table order, each label counting the engines before it, then
// TermSearched. The worker that finishes the engine next in line posts it and every later one
// already finished; an engine finished early is held until then. Only terms with an engine
// under way hold anything (W workers keep at most W terms open), so a list of any length
// costs no more than its open terms. Thread-safe: any worker calls Finish at any time.
class TermReportOrder {
 public:
  // engineSlots: the enabled engines of each term (at least 1; a run without engines gives
  // each term one slot that is never searched). runId tags every report.
  TermReportOrder(int runId, int engineSlots) : runId_(runId), slots_(engineSlots) {}
  TermReportOrder(const TermReportOrder&) = delete;
  TermReportOrder& operator=(const TermReportOrder&) = delete;

  // Hands over the outcome of slot `slot` (0-based, table order) of the term at termIndex,
  // from the worker posting on `lane`: nothing when the engine was skipped or its first
  // request failed (which steps the bar but leaves the label), and, where hasEngine is false,
  // a slot of a run without engines (no EngineSearched at all). Posts to sink what is now in
  // order, before returning: on the lane the term's first report went on, so that the sink
  // keeps the term's reports in their order whichever workers post them.
  void Finish(SearchSink& sink, std::size_t lane, std::size_t termIndex, TreeItem term,
              std::string_view termText, int slot, std::optional<EngineOutcome> outcome,
              bool hasEngine = true);

 private:
  struct HeldSlot {
    bool finished = false;
    std::optional<EngineOutcome> outcome;
  };
  // A term with an engine under way or held; an entry whose term is kNoTerm is free for the
  // next term, its buffers kept.
  struct OpenTerm {
    std::size_t termIndex = kNoTerm;
    int nextSlot = 0;      // the first slot not yet posted
    std::size_t lane = 0;  // the lane of the term's reports, once its first is posted
    int accepted = 0;
    int found = 0;
    std::vector<HeldSlot> held;
  };
  // Terms are spread over stripes by index, so workers on different terms seldom share a lock,
  // nor a cache line.
  struct alignas(kWrittenApart) Stripe {
    std::mutex mutex;
    std::vector<OpenTerm> open;
  };
  static constexpr std::size_t kNoTerm = static_cast<std::size_t>(-1);
  static constexpr std::size_t kStripes = 64;

  OpenTerm& OpenTermOf(Stripe& stripe, std::size_t termIndex);
  SearchReport EngineReport(TreeItem term, std::string_view termText, OpenTerm& open,
                            std::optional<EngineOutcome> outcome) const;
  SearchReport TermSearchedReport(TreeItem term) const;
  // The term's last engine report and its TermSearched, handed over together.
  void PostLastWithTermSearched(SearchSink& sink, std::size_t lane, SearchReport last,
                                TreeItem term) const;

  const int runId_;
  const int slots_;
  std::array<Stripe, kStripes> stripes_;
};

}  // namespace velmora
