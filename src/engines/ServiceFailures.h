#pragma once

#include <optional>
#include <string>
#include <string_view>

// Services that answer a request they refuse with a success status and their reason inside
// the body: such an answer is a failed request, not a search that found nothing. Each reader
// of such a service has one of these (ReaderTable.h), a pure function of the page's bytes, any
// thread: the service's own words for the failure, or nothing for an answer that is no refusal
// (any other page, JSON or not).
namespace velmora {

// Jamendo: "headers" whose "status" is "failed" or whose "code" is a number other than 0:
// its "error_message" (else "failed") and, with a code, " (code N)".
std::optional<std::string> ReadJamendoFailure(std::string_view page);

// The Internet Archive: a root object with an "error" that is a non-empty text, or an object
// with a "msg" text: that text (an error object without one: "error").
std::optional<std::string> ReadArchiveFailure(std::string_view page);

}  // namespace velmora
