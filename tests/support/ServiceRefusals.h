#pragma once

// Answers in which a service refuses a request with HTTP 200, as the services themselves give
// them; each says where it comes from. Shared by the readers', the search's and the batch
// mode's tests.
namespace velmora::testing {

// Jamendo's API documentation, "Response Codes"
// (https://developer.jamendo.com/v3.0/response-codes): every answer is a document of "headers" and
// "results"; the headers are "status" ("succeed" or "failed"), "code" (0 on success, else the
// error's id), "error_message" (the error's type and its description) and "warnings". Code 5 is
// "Invalid Client Id" ("The client Id received does not exists or cannot be validated"); the
// documented header fields with that code and type, and "results_count" as the read methods'
// example answers carry it, results empty.
inline constexpr char kJamendoInvalidClientId[] =
    R"({"headers":{"status":"failed","code":5,"error_message":"Invalid Client Id",)"
    R"("warnings":"","results_count":0},"results":[]})";

// The same page of the documentation: code 6 is "Rate Limit Exceeded" ("This requester app or
// the requester IP have exceeded the permitted rate limit").
inline constexpr char kJamendoRateLimit[] =
    R"({"headers":{"status":"failed","code":6,"error_message":"Rate Limit Exceeded",)"
    R"("warnings":"","results_count":0},"results":[]})";

// A successful answer's headers as the same page describes them ("succeed", code 0, an empty
// error_message), with no results.
inline constexpr char kJamendoSucceeded[] =
    R"({"headers":{"status":"succeed","code":0,"error_message":"","warnings":"",)"
    R"("results_count":0},"results":[]})";

// The Internet Archive's advancedsearch.php refusing a query: HTTP 200, a body of one "error"
// text and no "response" block, as measured against archive.org and kept in the test data of
// the InternetArchiveKit client (jbuckner/InternetArchiveKit,
// InternetArchiveKitTests/APIErrorTests.swift, and its issue #21, "Surface archive.org
// HTTP-200 error bodies as a semantic error").
inline constexpr char kArchiveRefusedQuery[] =
    R"({"error": "[UNSUPPORTED_VALUE] The value specified in the request is not supported"})";

// A search answer that found nothing, in the form of the Archive's answers as the
// archive-api-tour guide (jjjake/archive-api-tour, README.md) shows one: a responseHeader of
// status 0 and an empty "docs".
inline constexpr char kArchiveFoundNothing[] =
    R"({"responseHeader": {"status": 0, "QTime": 133, "params": {"wt": "json", "rows": "10",)"
    R"( "qin": "nothing", "fl": "identifier", "start": "0", "q": "nothing"}},)"
    R"( "response": {"numFound": 0, "start": 0, "docs": []}})";

}  // namespace velmora::testing
