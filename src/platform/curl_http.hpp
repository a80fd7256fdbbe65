#pragma once
// The blocking HTTP client over libcurl: a new easy handle (and so a new connection)
// for every request, a whole-exchange time limit, certificate checks always on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/lookup/http.hpp"

namespace vigilor {

struct CurlHttpOptions {
    long timeout_ms = 3000;               // connect to last body byte
    long max_redirects = 10;              // only to the scheme of the original address
    std::optional<std::string> ca_file;   // extra trust anchor file; system store otherwise
    // When false, a 3xx head is the answer (status and headers, Location among them), for a
    // caller that follows redirects itself.
    bool follow_redirects = true;
    // Bounds on one answer, far above anything the services send (their largest answers, kill
    // lists with whole killmails embedded, are a few megabytes). A body that grows past its
    // bound after decompression, or a head with too many or too large header lines, ends the
    // request as a failure before it can take the memory it asks for.
    std::size_t max_body_bytes = std::size_t{16} << 20;
    std::size_t max_header_lines = 200;       // in one head
    std::size_t max_header_bytes = 64 << 10;  // in one head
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
