// The terms still wanted as the bytes of a term list.
#include <gtest/gtest.h>

#include <vector>

#include "search/WantedList.h"
#include "support/StoreRows.h"

namespace velmora {
namespace {

// Each term as the list gave it, whatever its label, in the rows' order, each ended by CR
// LF: a Windows-1252 byte stays the byte it was and a UTF-8 sequence the sequence, so the
// new list is in the old one's encoding.
TEST(WantedListBytes, WritesTheRowsTermsAsTheListGaveThemEachEndedByCrLf) {
  ResultStore store;
  testing::InsertLabels(store, {"Caf\xE9 M\xE9lancolie", "Marlow Vance", "Ylva Brennh\xC3\xB8lt",
                                "Copperline & Sons"});
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(1), {}, "Marlow Vance (0/40)"));
  const std::vector<int> rows = {0, 2, 3};
  EXPECT_EQ(WantedListBytes(store, rows),
            "Caf\xE9 M\xE9lancolie\r\nYlva Brennh\xC3\xB8lt\r\nCopperline & Sons\r\n");
  const std::vector<int> relabelled = {1};
  EXPECT_EQ(WantedListBytes(store, relabelled), "Marlow Vance\r\n");
  EXPECT_EQ(WantedListBytes(store, {}), "");
}

}  // namespace
}  // namespace velmora
