#pragma once
// A local stand-in for ESI or zKillboard: an HTTP or HTTPS server on 127.0.0.1 started by
// the test, which records every request it receives in arrival order.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace vigilor::testing {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;

    bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class StandIn {
public:
    enum class Scheme { Http, Https };

    // `threads` bounds how many requests are handled at once.
    explicit StandIn(Scheme scheme = Scheme::Http, std::size_t threads = 8);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Routes, registered before start(); each request that reaches one is recorded first.
    void get(const std::string& pattern, httplib::Server::Handler handler);
    void post(const std::string& pattern, httplib::Server::Handler handler);
    httplib::Server& server() { return *server_; }
    // Each request waits this long before it is handled.
    void set_latency(std::chrono::milliseconds latency) { latency_ = latency; }

    // Starts listening on a free port of 127.0.0.1; false when that failed.
    bool start();
    std::string base() const;  // "http://127.0.0.1:PORT" or "https://…"

    std::vector<SeenRequest> requests() const;
    std::vector<std::string> paths() const;
    std::size_t request_count() const;

private:
    httplib::Server::Handler recorded(httplib::Server::Handler handler);

    Scheme scheme_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    int listen_fd_ = -1;
    std::atomic<std::chrono::milliseconds> latency_{std::chrono::milliseconds(0)};
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

// A listening socket on 127.0.0.1 that never accepts: connections complete in the kernel
// and then hear nothing.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::string base(const std::string& scheme = "http") const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vigilor::testing
