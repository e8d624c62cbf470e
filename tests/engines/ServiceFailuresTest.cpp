// The services' refusals answered with HTTP 200: read as the service's own words, and every
// other answer (a success, a page that is no JSON, fields of other types) read as none.
#include "engines/ServiceFailures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ServiceRefusals.h"

namespace velmora {
namespace {

using namespace velmora::testing;

struct FailureCase {
  const char* name;
  std::string page;
  std::optional<std::string> failure;
};

TEST(ReadJamendoFailureTest, ReadsTheHeadersOfAFailedAnswer) {
  const FailureCase cases[] = {
      {"InvalidClientId", kJamendoInvalidClientId, "Invalid Client Id (code 5)"},
      {"RateLimit", kJamendoRateLimit, "Rate Limit Exceeded (code 6)"},
      {"Succeeded", kJamendoSucceeded, std::nullopt},
      {"FailedWithoutMessageOrCode", R"({"headers": {"status": "failed"}, "results": []})",
       "failed"},
      // A code other than 0 fails whatever the status says.
      {"CodeWithoutStatus", R"({"headers": {"code": 3, "error_message": "Type"}})",
       "Type (code 3)"},
      {"CodeZeroSucceeds", R"({"headers": {"code": 0}, "results": []})", std::nullopt},
      {"CodeAsText", R"({"headers": {"status": "failed", "code": "5"}})", "failed"},
      {"FractionalCode", R"({"headers": {"status": "failed", "code": 5.5}})", "failed"},
      {"MessageOfAnotherType", R"({"headers": {"status": "failed", "error_message": 7}})",
       "failed"},
      {"NoHeaders", R"({"results": []})", std::nullopt},
      {"HeadersNotAnObject", R"({"headers": "failed"})", std::nullopt},
      {"NotJson", "<html>502 Bad Gateway</html>", std::nullopt},
      {"Empty", "", std::nullopt},
      {"AnArchiveRefusal", kArchiveRefusedQuery, std::nullopt},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(ReadJamendoFailure(c.page), c.failure) << c.name;
}

TEST(ReadArchiveFailureTest, ReadsTheErrorOfARefusedSearch) {
  const FailureCase cases[] = {
      {"RefusedQuery", kArchiveRefusedQuery,
       "[UNSUPPORTED_VALUE] The value specified in the request is not supported"},
      {"FoundNothing", kArchiveFoundNothing, std::nullopt},
      // The form of a search engine's own error object: its message.
      {"ErrorObject", R"({"error": {"msg": "Cannot parse 'Help!'", "code": 400}})",
       "Cannot parse 'Help!'"},
      {"ErrorObjectWithoutMessage", R"({"error": {"code": 400}})", "error"},
      {"EmptyError", R"({"error": "", "response": {"docs": []}})", std::nullopt},
      {"NullError", R"({"error": null})", std::nullopt},
      {"ErrorOfAnotherType", R"({"error": true})", std::nullopt},
      {"NotJson", "Search engine returned invalid information or was unresponsive", std::nullopt},
      {"RootNotAnObject", R"(["error"])", std::nullopt},
      {"AJamendoRefusal", kJamendoInvalidClientId, std::nullopt},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(ReadArchiveFailure(c.page), c.failure) << c.name;
}

}  // namespace
}  // namespace velmora
