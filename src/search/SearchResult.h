#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// A field that few hits have (only some services give it): eight bytes on a hit without it,
// its value on the heap of its own on a hit with it. Reads as T, empty as a
// default-constructed T reads; copies copy the value. Compared by what it holds.
template <typename T>
class RareField {
 public:
  RareField() = default;
  RareField(T value) { Set(std::move(value)); }  // NOLINT: reads and writes as T
  RareField(const RareField& other) { *this = other; }
  RareField(RareField&&) noexcept = default;
  RareField& operator=(const RareField& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<const T>(*other.value_) : nullptr;
    return *this;
  }
  RareField& operator=(RareField&&) noexcept = default;

  // The value, or an empty one.
  const T& Get() const {
    static const T kNone{};
    return value_ ? *value_ : kNone;
  }
  bool Empty() const { return !value_; }
  bool operator==(const RareField& other) const { return Get() == other.Get(); }

 private:
  void Set(T value) {
    if (value != T{}) value_ = std::make_unique<const T>(std::move(value));
  }
  std::unique_ptr<const T> value_;
};

// A service's declared file type ("mp3") as a RareField: "" for none.
class RareText : public RareField<std::string> {
 public:
  using RareField::RareField;
  RareText(const char* text) : RareField(std::string(text)) {}  // NOLINT: reads as a string
  bool empty() const { return Empty(); }
  operator std::string_view() const { return Get(); }  // NOLINT: reads as a string
};

// What a service declares of a file as a RareField: none when it declares nothing.
class RareDeclared : public RareField<std::optional<DeclaredFile>> {
 public:
  using RareField::RareField;
  RareDeclared(DeclaredFile file) : RareField(std::optional(std::move(file))) {}  // NOLINT
  operator const std::optional<DeclaredFile>&() const { return Get(); }  // NOLINT: as optional
};

// The record a hit item of the results tree carries. The fields every hit has come first;
// the few that only some services give cost a pointer each on the others, so a term's hits
// cost little more than their links and titles.
struct SearchResult {
  int lengthSec = -1;  // -1 when the engine gives no length
  // The hit's label as its page gave it; empty while titleFromLink. Read through TitleOf
  // (search/HitText.h), which gives either.
  std::string title;
  std::string url;  // the absolute URL of the MP3 file as found on the page
  int engine = -1;  // the index in the engine table of the engine that found it; -1: none
  // The service gives the link for playing alone: its artist allows no download, so the hit
  // is played and enqueued but never downloaded. Beside engine, in what would be padding.
  bool streamOnly = false;
  // The engine gave the hit no title: its title is the one its link makes (TitleFromLink),
  // made whenever it is read rather than kept beside the link, since most engines give none
  // and a long run's hits would keep a second copy of every file name. In padding as well.
  bool titleFromLink = false;
  RareText fileType{};  // the file type the engine's service declares ("mp3"); "" for none
  // The size and digest the service declares for the file, which its download must match;
  // none when it declares neither.
  RareDeclared declared{};
  SharedHitSource source{};

  // Field by field, the titles as they read: a title made from the link equals the same text
  // kept.
  bool operator==(const SearchResult& other) const;
};
// What a hit of an original engine costs beside its texts: its record, kept small.
static_assert(sizeof(SearchResult) <= 112);

}  // namespace velmora
