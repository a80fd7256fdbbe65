#pragma once
// The blocking HTTP client over libcurl: connections kept alive between requests, a
// whole-exchange time limit, certificate checks always on.
//
// Each easy handle keeps its own connection, and a handle is used by one thread at a time:
// the client keeps the idle handles of each service address (scheme, host and port), and a
// request takes one (or makes a new one when all are busy) and gives it back when done. So a
// service has at most as many connections as requests sent to it at once, which the request
// scheduler bounds per service. Name lookups and TLS sessions are shared by all handles.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    // When false, every request opens a new connection and closes it after the answer.
    bool keep_connections = true;
    // At most this many idle handles (and so connections) are kept per service address;
    // more, from a burst of requests sent past any scheduler, are closed after their answer.
    std::size_t kept_per_address = 20;
};

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlHttpOptions options = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // A request that failed on a kept connection before any byte of an answer came (the
    // server had closed it while it was idle) is sent once more on a new connection; one
    // that got part of an answer never is.
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override;

    // Connections opened so far (each HTTPS connection is one TLS handshake).
    uint64_t connections_opened() const { return connections_.load(); }
    // Requests sent once more on a new connection.
    uint64_t requests_resent() const { return resent_.load(); }
    // Idle handles kept for the service address `url` starts with.
    std::size_t idle_handles(const std::string& url) const;

    struct Pool;  // the idle handles and what they share; curl's types stay in the source

private:
    CurlHttpOptions options_;
    std::unique_ptr<Pool> pool_;
    std::atomic<uint64_t> connections_{0};
    std::atomic<uint64_t> resent_{0};
};

}  // namespace vigilor
