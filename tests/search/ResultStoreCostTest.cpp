// What a store's rows cost in allocations. This program counts every allocation made through
// operator new, so it is a test program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "search/ResultStore.h"
#include "support/StoreRows.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace velmora::testing {
namespace {

// A long run searches every term of its list: what each searched term keeps beside its label
// and its hits lies in blocks shared by many terms, not in an allocation of its own, so that
// a list of many terms with a hit or two each costs little more than its hits.
TEST(ResultStoreCostTest, ASearchedTermTakesNoAllocationOfItsOwn) {
  constexpr int kTerms = 4096;
  ResultStore store;
  InsertLabels(store, std::vector<std::string>(kTerms, "term"));
  std::vector<std::vector<SearchResult>> hits(kTerms);
  std::vector<std::string> labels;
  for (int term = 0; term < kTerms; ++term) {
    hits[static_cast<std::size_t>(term)].push_back(
        SearchResult{120, "a title beyond short strings", "http://h/a-link-beyond-short-strings"});
    labels.push_back("term (1/1) with a label beyond short strings");
  }
  store.Delete(store.TermAt(kTerms - 1));  // the rows are written out before the count

  const long before = allocations.load();
  for (int term = 0; term + 1 < kTerms; ++term) {
    const std::size_t at = static_cast<std::size_t>(term);
    ASSERT_TRUE(
        store.AddEngineResults(store.TermAt(term), std::move(hits[at]), std::move(labels[at])));
  }
  const long made = allocations.load() - before;
  EXPECT_LT(made, kTerms / 4) << made << " allocations for " << kTerms - 1 << " searched terms";
  EXPECT_EQ(store.Hit(7, 0).title, "a title beyond short strings");
  EXPECT_EQ(store.TermLabel(7), "term (1/1) with a label beyond short strings");
}

}  // namespace
}  // namespace velmora::testing
