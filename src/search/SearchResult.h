#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engines/DeclaredFile.h"
#include "engines/PageParsers.h"

namespace velmora {

// What the service told of a hit beside its link (HitSource), shared by every copy of the hit
// and never changed once made; none for a hit of an original engine, whose page tells nothing
// of it, so those hits cost one pointer more and no allocation. Compared by what it holds.
class SharedHitSource {
 public:
  SharedHitSource() = default;
  explicit SharedHitSource(const HitSource& source)
      : source_(source.Empty() ? nullptr : std::make_shared<const HitSource>(source)) {}

  // The source, or an empty one.
  const HitSource& Get() const {
    static const HitSource kNone;
    return source_ ? *source_ : kNone;
  }
  bool operator==(const SharedHitSource& other) const { return Get() == other.Get(); }

 private:
  std::shared_ptr<const HitSource> source_;
};

// The record a hit item of the results tree carries.
struct SearchResult {
  int lengthSec = -1;  // -1 when the engine gives no length
  std::string title;   // the hit's label
  std::string url;     // the absolute URL of the MP3 file as found on the page
  int engine = -1;     // the index in the engine table of the engine that found it; -1: none
  // The service gives the link for playing alone: its artist allows no download, so the hit
  // is played and enqueued but never downloaded. Beside engine, in what would be padding.
  bool streamOnly = false;
  std::string fileType{};  // the file type the engine's service declares ("mp3"); "" for none
  // The size and digest the service declares for the file, which its download must match;
  // none when it declares neither.
  std::optional<DeclaredFile> declared{};
  SharedHitSource source{};

  bool operator==(const SearchResult&) const = default;
};

}  // namespace velmora
