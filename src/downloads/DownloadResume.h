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
// The complete length a Content-Range value names (1000000 above); -1 when it names none.
std::int64_t RangeCompleteLength(std::string_view contentRange);

// What a request for the rest names in If-Range, from the first answer's ETag and
// Last-Modified values: the ETag when it is a strong one ("\"abc\""; a weak W/"abc" may not
// be named there), else the Last-Modified date; empty when neither may be, and the file is
// then asked for whole.
std::string StrongValidator(std::string_view etag, std::string_view lastModified);

// Whether a 206 to a request whose If-Range named asked (a StrongValidator) is the rest of the
// same file: the validator of that kind it names (its ETag for an entity tag, its
// Last-Modified for a date) is the one asked with. One that names none of that kind is
// taken at its word, as the server was asked to send the rest only of that file.
bool SameValidator(std::string_view asked, std::string_view etag, std::string_view lastModified);

// The value of a header line ("ETag: \"abc\"\r\n") when its name is name (any case); empty
// otherwise. Blanks around the value go.
std::string HeaderValue(std::string_view line, std::string_view name);

}  // namespace velmora
