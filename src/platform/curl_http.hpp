#pragma once
// The blocking HTTP client over libcurl: a new easy handle (and so a new connection)
// for every request, a whole-exchange time limit, certificate checks always on.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/http.hpp"

namespace vigilor {

struct CurlHttpOptions {
    long timeout_ms = 3000;               // connect to last body byte
    long max_redirects = 10;              // only to the scheme of the original address
    std::optional<std::string> ca_file;   // extra trust anchor file; system store otherwise
    // When false, a 3xx head is the answer (status and headers, Location among them), for a
    // caller that follows redirects itself.
    bool follow_redirects = true;
};

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlHttpOptions options = {});
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override;

    // Connections opened so far (each HTTPS connection is one TLS handshake).
    uint64_t connections_opened() const { return connections_.load(); }

private:
    CurlHttpOptions options_;
    std::atomic<uint64_t> connections_{0};
};

}  // namespace vigilor
