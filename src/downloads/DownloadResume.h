#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// How often a download whose connection broke after part of its body tries to go on, and
// how long it waits before each try: 2, 4, then 8 seconds.
inline constexpr int kResumeTries = 3;
std::chrono::seconds ResumeDelay(int tryIndex);

// Whether a transfer that ended with this result failed on the network (a connection cut,
// reset or refused, a stall past the low-speed limit, an answer cut before its length), so
// that asking again may get the rest.
bool IsNetworkFailure(CURLcode result);

// Whether a 206's Content-Range value ("bytes 200000-999999/1000000") answers a request from
// byte start to the end of a body of total bytes (-1 when the first answer gave no length).
bool RangeAnswers(std::string_view contentRange, std::int64_t start, std::int64_t total);

// The value of a header line ("ETag: \"abc\"\r\n") when its name is name (any case); empty
// otherwise. Blanks around the value go.
std::string HeaderValue(std::string_view line, std::string_view name);

}  // namespace velmora
