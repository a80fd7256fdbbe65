#pragma once
// The stand-in's view of its connections: each accepted connection is served start to end by
// one worker thread, so what belongs to the connection being served is kept per thread. A
// new connection can be made to wait as a distant client's handshake would, and the servers
// count how many connections are open at once and how many requests each one carried.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include <httplib.h>

namespace vigilor::standin {

// One service's connection counts.
struct ConnectionCounts {
    std::atomic<std::uint64_t> opened{0};
    std::atomic<std::uint64_t> open{0};       // accepted and not yet closed
    std::atomic<std::uint64_t> peak_open{0};  // the most open at one moment
    std::atomic<std::uint64_t> most_requests{0};  // the most requests one connection carried
};

// Requests served so far on the connection the calling worker thread is serving.
std::uint64_t& requests_on_this_connection();

// Hands each accepted connection to a thread pool: counts it (also in `all_connections`),
// waits `setup_delay` before serving it (the round trips a distant client's TCP and TLS
// handshakes take) and keeps its request count.
class ConnectionQueue : public httplib::TaskQueue {
public:
    ConnectionQueue(std::size_t threads, ConnectionCounts& counts, std::atomic<std::uint64_t>& all_connections,
                    std::chrono::milliseconds setup_delay);
    void enqueue(std::function<void()> fn) override;
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
    ConnectionCounts& counts_;
    std::atomic<std::uint64_t>& all_;
    const std::chrono::milliseconds setup_delay_;
};

// Ends every connection a server on `port` still holds open (kept alive and idle), so that
// stopping does not wait for their idle time to run out.
void end_open_connections(int port);

}  // namespace vigilor::standin
