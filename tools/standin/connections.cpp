/*
 * Counts connections as they are handed over, serves each on a pool worker and keeps the highest
 * figures. The request counter is thread-local: the queued task zeroes it, runs fn, then reads it
 * back on the same thread.
 */
#include "connections.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <thread>

namespace vigilor::standin {
namespace {

void raise_to(std::atomic<std::uint64_t>& most, std::uint64_t value) {
    std::uint64_t seen = most.load();
    // A failed exchange reloads seen, so the loop ends once another thread has stored a value at
    // least as high.
    while (value > seen && !most.compare_exchange_weak(seen, value)) {
    }
}

std::optional<int> port_of(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    const int got = peer ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length);
    // Closed descriptors, non-sockets and other address families give an empty result, which
    // compares unequal to any port.
    if (got != 0 || address.sin_family != AF_INET) return std::nullopt;
    return ntohs(address.sin_port);
}

}  // namespace

std::uint64_t& requests_on_this_connection() {
    static thread_local std::uint64_t requests = 0;
    return requests;
}

ConnectionQueue::ConnectionQueue(std::size_t threads, ConnectionCounts& counts,
                                 std::atomic<std::uint64_t>& all_connections, std::chrono::milliseconds setup_delay)
    : pool_(threads), counts_(counts), all_(all_connections), setup_delay_(setup_delay) {}

void ConnectionQueue::enqueue(std::function<void()> fn) {
    ++all_;
    ++counts_.opened;
    // Raised before queueing, so connections still waiting for a worker count as open.
    raise_to(counts_.peak_open, ++counts_.open);
    pool_.enqueue([this, fn = std::move(fn)] {
        if (setup_delay_.count() > 0) std::this_thread::sleep_for(setup_delay_);
        // Workers are reused; without this the previous connection's requests would be added in.
        requests_on_this_connection() = 0;
        fn();
        raise_to(counts_.most_requests, requests_on_this_connection());
        --counts_.open;
    });
}

// Walks the process's own descriptors and uses shutdown rather than close, so each descriptor
// stays with its owner.
void end_open_connections(int port) {
    for (int fd = 3; fd < 4096; ++fd) {
        // The server's side of a connection: its own port is the listening one, and it has a peer.
        if (port_of(fd, false) != port || !port_of(fd, true)) continue;
        ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace vigilor::standin
