#pragma once
// The small HTTP interface the lookups are written against; the platform layer
// implements it over libcurl, tests over fakes.
#include <string>
#include <utility>
#include <vector>

#include "result.hpp"

namespace vigilor {

// Order among requests waiting for the same service: a higher priority starts first,
// requests of equal priority start in the order they were sent.
inline constexpr int PRIORITY_DETAILS = 0;  // killmails, corporation/alliance/type names
inline constexpr int PRIORITY_LISTS = 1;    // recent kills and losses
inline constexpr int PRIORITY_STATS = 2;    // a pilot's statistics
inline constexpr int PRIORITY_NAMES = 3;    // a paste's names to ids

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int priority = PRIORITY_DETAILS;  // read only by a scheduling client
};

struct HttpResponse {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct HttpError {
    enum class Kind { ClientBuild, Request, Body };
    Kind kind = Kind::Request;
    std::string description;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // One blocking exchange, bounded by the client's time limit.
    virtual Result<HttpResponse, HttpError> send(const HttpRequest& request) = 0;
};

}  // namespace vigilor
