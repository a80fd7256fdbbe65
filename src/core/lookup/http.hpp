#pragma once
// The small HTTP interface the lookups are written against; the platform layer
// implements it over libcurl, tests over fakes.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/result.hpp"

namespace vigilor {

// Order among requests waiting for the same service: a higher priority starts first,
// requests of equal priority start in the order they were sent.
inline constexpr int PRIORITY_DETAILS = 0;  // killmails, ship type names
inline constexpr int PRIORITY_LISTS = 1;    // recent kills and losses
inline constexpr int PRIORITY_STATS = 2;    // a pilot's statistics
inline constexpr int PRIORITY_GROUPS = 2;   // corporation and alliance names
inline constexpr int PRIORITY_NAMES = 3;    // a paste's names to ids, affiliations

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int priority = PRIORITY_DETAILS;  // read only by a scheduling client
    // Among waiting requests of equal priority, a lower rank starts first (then the order of
    // sending). Asked again each time a scheduling client picks the next request, so it may
    // change while the request waits; must not block. None: rank 0.
    std::function<int()> rank{};
};

struct HttpResponse {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The address that gave this answer when a scheduling client followed redirects to it;
    // empty when the client follows none.
    std::string url{};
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
