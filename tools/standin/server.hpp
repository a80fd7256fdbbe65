#pragma once
// The stand-in for ESI and zKillboard: two local servers (one per service) answering from
// a data set, over TLS with a throw-away CA or over plain HTTP.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/result.hpp"
#include "dataset.hpp"

namespace vigilor::standin {

struct Options {
    bool tls = true;
    int esi_port = 0;    // 0: any free port
    int zkill_port = 0;
    int latency_ms = 0;  // added to every answer
    // The network between a distant client and the services: each new connection waits two
    // round trips before its handshake completes, and every answer one more. 0: none.
    int round_trip_ms = 0;
    // Connections are kept alive between requests and closed after this many idle seconds,
    // or after `requests_per_connection` requests (as the services' own fronts do).
    int idle_close_s = 5;
    std::size_t requests_per_connection = 1000;
    // For tests: the second request on every connection is dropped unanswered (the server
    // resets the connection, as when it closed an idle one just as the request arrived) or
    // cut off after part of its answer.
    enum class KeptFault { None, Drop, Cut };
    KeptFault kept_fault = KeptFault::None;
    bool rules = false;  // rate limits and ESI's error budget
    bool embed_killmails = false;  // kill lists carry each whole killmail, as newer zKillboard answers do
    double esi_rate = 100.0;    // requests a second in each ESI route group, with --rules
    std::size_t esi_burst = 20;  // of which at most this many in one window (esi_burst / esi_rate s)
    double zkill_rate = 10.0;
    int esi_error_budget = 100;
    int esi_error_window_s = 60;
    std::size_t ids_limit = 500;  // names per /universe/ids/ request; 0: no limit
    int threads = 64;             // worker threads per service
    std::string log_path;         // one line per request when set
    // Pilots (by name) whose statistics answer is a small gzip body that decodes to several
    // gigabytes of whitespace before the real answer.
    std::vector<std::string> bomb_pilots;
    // Fault injection (chaos.hpp): with a seed other than 0, `chaos_percent` of the requests
    // meet a fault drawn from that seed.
    std::uint64_t chaos_seed = 0;
    int chaos_percent = 20;
};

// One service's connections: how many were opened, the most open at one moment, and the
// most requests one of them carried.
struct ServiceConnections {
    std::uint64_t opened = 0;
    std::uint64_t peak_open = 0;
    std::uint64_t most_requests = 0;
};

// budget_420 counts the 420 answers of an exhausted error budget, which only the client's own
// error answers spend (injected faults spend none); injected_420 counts the injected storms.
struct Counters {
    std::atomic<std::uint64_t> requests{0}, esi{0}, zkill{0}, connections{0}, tls_handshakes{0},
        status_2xx{0}, status_3xx{0}, status_4xx{0}, status_5xx{0}, status_420{0}, status_429{0}, gzip{0}, brotli{0}, bombs{0}, faults{0}, injected_420{0},
        budget_420{0}, kept_requests{0}, kept_faults{0};
    // The fewest errors ESI's budget had left after an answer (under the rules).
    std::atomic<int> lowest_errors_left{1 << 30};
    // kept_requests: requests that came on a connection that had carried one before;
    // kept_faults: requests dropped or cut by Options::kept_fault.
};

class Standin {
public:
    // Builds the credentials, binds both ports on 127.0.0.1 and starts serving.
    static Result<std::unique_ptr<Standin>, std::string> start(Options options, Dataset data);
    ~Standin();
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    int esi_port() const;
    int zkill_port() const;
    std::string esi_base() const;    // e.g. https://127.0.0.1:40123
    std::string zkill_base() const;
    const std::string& ca_pem() const;  // empty over plain HTTP
    const Counters& counters() const;
    ServiceConnections esi_connections() const;
    ServiceConnections zkill_connections() const;
    // One line: the counts of requests, connections (and requests per connection),
    // handshakes and answers by kind.
    std::string summary() const;
    // Fault injection on or off (only with a chaos seed); for the end of a chaos round.
    void set_faults(bool on);
    // The faults injected so far, by kind: "reset=3 stall=1 ...".
    std::string fault_summary() const;
    // Stops both servers and waits for their threads; also done by the destructor.
    void stop();

    struct Impl;

private:
    explicit Standin(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vigilor::standin
