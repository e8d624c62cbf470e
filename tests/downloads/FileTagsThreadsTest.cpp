// Downloads end on threads of their own, and TagLib fills some of its tables on first use:
// tags made on many threads at once, in a process that has made none before, are each whole.
// (A test binary of its own, so that no earlier test has filled TagLib's tables.)
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "downloads/FileTags.h"
#include "downloads/TinyAudioFiles.h"

namespace velmora {
namespace {

TEST(FileTagsThreadsTest, TagsMadeOnManyThreadsAtOnceAreEachWhole) {
  const std::string song = testing::TinyMp3();
  FileTags tags;
  tags.artist = "AC/DC";
  tags.title = "Thunder";
  tags.licenseName = "by 4.0";
  constexpr int kThreads = 16;
  std::vector<std::string> made(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // All start together, so their first calls into TagLib meet.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      made[static_cast<std::size_t>(i)] = Mp3TagInFrontOf(song, tags);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string alone = Mp3TagInFrontOf(song, tags);
  ASSERT_EQ(alone.size(), 4096u);
  for (const std::string& tag : made) EXPECT_EQ(tag, alone);
}

}  // namespace
}  // namespace velmora
