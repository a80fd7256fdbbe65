#pragma once
// The small HTTP interface the lookups are written against; the platform layer
// implements it over libcurl, tests over fakes.
#include <string>
#include <utility>
#include <vector>

#include "result.hpp"

namespace vigilor {

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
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
