// The service readers against their parsers' own work, on synthetic 1 MB and 10 MB answers
// of each service (ServiceResponses.h):
//  1. Each JSON reader against simdjson's DOM parse of the same bytes as a one-off caller
//     makes it (a parser for the parse, which copies the bytes into padded memory), as the
//     reader does (ratio parse time / reader time, bound: at least 0.5).
//  2. The links reader against libxml2's bare htmlReadMemory parse (and free) of the same
//     page (bound: at least 0.3).
//  3. Each reader's time on 10 MB over its time on 1 MB: linear near 10 (bound: 15).
// Each time is the median of rounds that alternate the two sides, each call on its own copy
// of the answer, so neither side finds the page in the cache the other left it in.
//
// malloc hands out recycled memory for both sizes (no mmap, no trimming), as it does for
// the tens of KB real answers hold. With glibc's defaults a buffer above its mmap threshold
// (32 MB at most; simdjson asks for eight bytes per input byte) is fresh pages from the
// kernel on every parse, which at 10 MB costs more than the parse itself and hides the
// readers' own scaling: "--fresh-pages" keeps the defaults to show that case.
// Build optimised (RelWithDebInfo, as scripts/build.sh does) for figures that mean anything.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceResponses.h"
#include "engines/ServiceReaders.h"

namespace velmora::bench {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr int kRounds = 21;
// Enough copies of an answer to overflow the processor's caches between two uses of one.
constexpr std::size_t kColdBytes = 64 * kMegabyte;

constexpr std::string_view kFileUrl = "https://archive.org/download/{identifier}/{name}";
constexpr std::string_view kPageUrl = "http://music.example/list/songs.html";

constexpr Service kServices[] = {Service::Openverse, Service::Jamendo, Service::ArchiveSearch,
                                 Service::ArchiveItem, Service::Links};

// What the timed calls found, so the compiler keeps every call.
volatile std::size_t sink = 0;

void Count(const Candidate& candidate) {
  sink = sink + candidate.link.size();
}

// One side of a comparison: the work on the page copy with the given index.
using Work = std::function<void(std::size_t copy)>;

Work Reader(Service service, const std::vector<std::string>& copies) {
  switch (service) {
    case Service::Openverse:
      return [&](std::size_t i) { sink = sink + ReadOpenversePage(copies[i], &Count); };
    case Service::Jamendo:
      return [&](std::size_t i) { sink = sink + ReadJamendoPage(copies[i], &Count); };
    case Service::ArchiveSearch:
      return [&](std::size_t i) { sink = sink + ReadArchiveIdentifiers(copies[i]).size(); };
    case Service::ArchiveItem:
      return [&](std::size_t i) {
        sink = sink + ReadArchiveItemPage(copies[i], "live", kFileUrl, &Count);
      };
    case Service::Links:
      break;
  }
  return [&](std::size_t i) { sink = sink + ReadLinksPage(copies[i], kPageUrl, &Count); };
}

// simdjson as any one-off caller uses it on bytes it holds: a parser for the parse, which
// copies the bytes into a padded buffer first.
Work FreshJsonParse(const std::vector<std::string>& copies) {
  return [&](std::size_t i) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    sink = sink + (parser.parse(copies[i].data(), copies[i].size()).get(root) == simdjson::SUCCESS);
  };
}

Work BareHtmlParse(const std::vector<std::string>& copies) {
  return [&](std::size_t i) {
    xmlDoc* doc = htmlReadMemory(
        copies[i].data(), static_cast<int>(copies[i].size()), nullptr, nullptr,
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER);
    sink = sink + (doc != nullptr);
    xmlFreeDoc(doc);
  };
}

double Milliseconds(const Work& work, std::size_t copy) {
  const auto start = std::chrono::steady_clock::now();
  work(copy);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Medians {
  double baseline = 0;
  double reader = 0;
};

// kRounds rounds, each timing both sides once on copies not used just before; the side
// that goes first changes every round.
Medians Compare(const Work& baseline, const Work& reader, std::size_t copies) {
  baseline(0);  // warm-up: the libraries' first-call set-up is no part of a parse
  reader(1 % copies);
  std::vector<double> baselineTimes;
  std::vector<double> readerTimes;
  std::size_t next = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::size_t first = next++ % copies;
    const std::size_t second = next++ % copies;
    if (round % 2 == 0) {
      baselineTimes.push_back(Milliseconds(baseline, first));
      readerTimes.push_back(Milliseconds(reader, second));
    } else {
      readerTimes.push_back(Milliseconds(reader, first));
      baselineTimes.push_back(Milliseconds(baseline, second));
    }
  }
  return {Median(baselineTimes), Median(readerTimes)};
}

bool Holds(bool pass) {
  std::printf("%s\n", pass ? "PASS" : "FAIL");
  return pass;
}

// Prints one row per size and returns whether the bounds hold; readerMs gets the reader's
// median time per size.
bool CompareAtSize(Service service, std::size_t megabytes, double& readerMs) {
  const std::size_t size = megabytes * kMegabyte;
  const std::vector<std::string> copies(std::max<std::size_t>(2, kColdBytes / size),
                                        ServiceResponse(service, size));
  const Work reader = Reader(service, copies);
  std::printf("  %-15s %3zu MB  ", ServiceName(service), megabytes);
  if (service == Service::Links) {
    const Medians m = Compare(BareHtmlParse(copies), reader, copies.size());
    readerMs = m.reader;
    std::printf("parse %8.2f ms  reader %8.2f ms  ratio %.2f (bound: at least 0.3)  ", m.baseline,
                m.reader, m.baseline / m.reader);
    return Holds(m.baseline / m.reader >= 0.3);
  }
  const Medians m = Compare(FreshJsonParse(copies), reader, copies.size());
  readerMs = m.reader;
  std::printf("parse %8.2f ms  reader %8.2f ms  ratio %.2f (bound: at least 0.5)  ", m.baseline,
              m.reader, m.baseline / m.reader);
  return Holds(m.baseline / m.reader >= 0.5);
}

bool BenchService(Service service) {
  double small = 0;
  double large = 0;
  bool pass = CompareAtSize(service, 1, small);
  pass = CompareAtSize(service, 10, large) && pass;
  std::printf("  %-15s reader time 10 MB / 1 MB: %.2f (linear: 10; bound 15)  ",
              ServiceName(service), large / small);
  return Holds(large / small <= 15) && pass;
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  const bool freshPages = argc > 1 && std::string_view(argv[1]) == "--fresh-pages";
  if (!freshPages) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  xmlInitParser();
  std::printf("service readers on synthetic answers, medians of %d interleaved rounds (%s):\n",
              velmora::bench::kRounds,
              freshPages ? "glibc's malloc defaults" : "malloc memory recycled");
  bool pass = true;
  for (const velmora::bench::Service service : velmora::bench::kServices) {
    pass = velmora::bench::BenchService(service) && pass;
  }
  return pass ? 0 : 1;
}
