#include "server.hpp"

#include <cstdio>
#include <fstream>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include <httplib.h>
#include <openssl/ssl.h>

#include "chaos.hpp"
#include "connections.hpp"
#include "core/records/locked.hpp"
#include "gzip_bomb.hpp"
#include "routes.hpp"
#include "rules.hpp"
#include "tls.hpp"

namespace vigilor::standin {
namespace {

// OpenSSL calls this at many points of a connection, and only the finished handshake counts. It is
// a plain function without a this pointer, so the counters travel as the app data that make_server
// sets on the context.
void count_handshake(const SSL* ssl, int where, int /*ret*/) {
    if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
    auto* counters = static_cast<Counters*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (counters != nullptr) ++counters->tls_handshakes;
}

enum class Service { Esi, Zkill };

const char* esi_limit_body =
    R"({"error":"This software has exceeded the error limit for ESI. If you are a developer, please contact the maintainer of this software and stop making requests."})";

}  // namespace

// The server handlers capture this, so an Impl must stay at one address; it is therefore made once
// on the heap and handed on by pointer. Members are initialised in the order they stand, and the
// limits below read options and started, so those two have to stay above them.
struct Standin::Impl {
    Options options;
    Dataset data;
    Credentials credentials;
    Counters counters;
    Clock::time_point started = Clock::now();
    // One window for each route group, added when the group is first asked for.
    Locked<std::map<std::string, FloatingWindow>> esi_windows;
    Locked<TokenBucket> zkill_bucket{TokenBucket(options.zkill_rate, started)};
    Locked<ErrorBudget> esi_errors{ErrorBudget(options.esi_error_budget, std::chrono::seconds(options.esi_error_window_s), started)};
    std::mutex log_mutex;
    std::ofstream log;
    std::unique_ptr<httplib::Server> esi, zkill;
    int esi_port = 0, zkill_port = 0;
    std::thread esi_thread, zkill_thread;
    bool stopped = false;
    std::set<std::uint64_t> bomb_ids;
    // Null unless a chaos seed was given, so each use checks it first.
    std::unique_ptr<Chaos> chaos;
    ConnectionCounts esi_connections, zkill_connections;

    Impl(Options o, Dataset d) : options(std::move(o)), data(std::move(d)) {
        // The names are resolved to ids once, without regard to ASCII case. A name that the data
        // set does not hold is passed over without an error.
        for (const std::string& name : options.bomb_pilots) {
            auto it = data.characters.find(lower_ascii(name));
            if (it != data.characters.end()) bomb_ids.insert(it->second.id);
        }
    }

    // A bombed statistics answer: the pilot's own answer behind gigabytes of whitespace.
    bool bomb(const httplib::Request& req, httplib::Response& res) {
        static const std::regex stats_path(R"(/api/stats/characterID/(\d+)/kills/)");
        std::smatch m;
        // The empty check spares ordinary runs the regex. Only the path with kills/ matches, so a
        // bombed pilot's short path is still redirected first and the bomb follows.
        if (bomb_ids.empty() || !std::regex_match(req.path, m, stats_path)) return false;
        std::uint64_t id = 0;
        try {
            id = std::stoull(m[1].str());
        } catch (const std::exception&) {
            return false;
        }
        if (!bomb_ids.contains(id)) return false;
        auto it = data.stats.find(id);
        ++counters.bombs;
        res.set_header("Content-Encoding", "gzip");
        // The body is already gzip. Its content type is not one that httplib compresses, so it is
        // not packed a second time. A pilot without statistics gets {} behind the padding.
        res.set_content(gzip_bomb(BOMB_PADDING, it == data.stats.end() ? "{}" : it->second),
                        "application/octet-stream");
        return true;
    }

    // The credentials must be filled in before this runs under TLS. If the callback returns false,
    // the server is marked invalid, which bind() reports as a failed TLS setup.
    std::unique_ptr<httplib::Server> make_server() {
        if (!options.tls) return std::make_unique<httplib::Server>();
        return std::make_unique<httplib::SSLServer>([this](SSL_CTX& ctx) {
            SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
            SSL_CTX_set_app_data(&ctx, &counters);
            SSL_CTX_set_info_callback(&ctx, count_handshake);
            return SSL_CTX_use_certificate(&ctx, credentials.server_cert.get()) == 1 &&
                   SSL_CTX_use_PrivateKey(&ctx, credentials.server_key.get()) == 1;
        });
    }

    // Latency, then the rate limit and ESI's error budget; answers 429 or 420 itself.
    httplib::Server::HandlerResponse before(Service s, const httplib::Request& req, httplib::Response& res) {
        // Both delays add up and hold a worker thread while they last, so the number of workers
        // bounds how many requests can wait at once.
        if (options.latency_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.latency_ms));
        if (options.round_trip_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.round_trip_ms));
        // The first request on a connection makes this 1 and is not counted as kept; the second
        // makes it 2. kept_fault reads the same number, so it has to come after this step.
        if (++requests_on_this_connection() > 1) ++counters.kept_requests;
        // Faults, refused queries and bombs are answered ahead of the limits: they work without
        // --rules and take no token and no place in a window.
        if (kept_fault(req, res)) return httplib::Server::HandlerResponse::Handled;
        if (s == Service::Zkill && reject_query(req, res)) return httplib::Server::HandlerResponse::Handled;
        if (s == Service::Zkill && bomb(req, res)) return httplib::Server::HandlerResponse::Handled;
        if (chaos && inject(s, req, res)) return httplib::Server::HandlerResponse::Handled;
        if (!options.rules) return httplib::Server::HandlerResponse::Unhandled;
        auto now = Clock::now();
        // Both branches give an empty optional when the request may pass, or else the seconds for
        // Retry-After.
        auto wait = s == Service::Esi ? esi_group_limit(req, res) : zkill_bucket.write()->take(now);
        if (wait) {
            res.status = 429;
            res.set_header("Retry-After", std::to_string(*wait));
            if (s == Service::Esi) res.set_content(R"({"error":"Too many requests"})", json_type);
            else res.set_content("429 Too Many Requests", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Reached only after the route group has let the request through, so a request refused
        // with 420 has still used a place in its window. A 429 from the limit above goes through
        // after() too and costs one error of the budget.
        if (s == Service::Esi && esi_errors.write()->exhausted(now)) {
            ++counters.budget_420;
            res.status = 420;
            res.set_content(esi_limit_body, json_type);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    // The request's ESI route group (the first part of its path after a version), its
    // floating window and ESI's rate-limit headers; a wait in seconds when refused.
    std::optional<int> esi_group_limit(const httplib::Request& req, httplib::Response& res) {
        // /latest/universe/ids/ and /v1/universe/names/ both belong to "universe", while a path
        // with no part to take, such as /, falls under "root".
        static const std::regex group_path(R"(^/(?:(?:latest|v\d+)/)?([^/]+))");
        std::smatch m;
        const std::string group = std::regex_search(req.path, m, group_path) ? m[1].str() : "root";
        FloatingWindow::Taken taken{};
        {
            auto windows = esi_windows.write();
            // try_emplace leaves a window that exists as it is, so earlier arrivals keep counting.
            auto it = windows->try_emplace(group, FloatingWindow(esi_group_burst(), esi_group_window())).first;
            // The time is read under the lock, so that the window's arrivals stay in order.
            taken = it->second.take(Clock::now());
        }
        const auto window_ms = std::chrono::duration_cast<std::chrono::milliseconds>(esi_group_window()).count();
        res.set_header("X-Ratelimit-Group", group);
        // A burst of 20 at 100 requests a second gives a window of 0.2 s and the header
        // "20/200ms". The headers are set before routing, so allowed answers carry them as well.
        res.set_header("X-Ratelimit-Limit", std::to_string(esi_group_burst()) + "/" + std::to_string(window_ms) + "ms");
        res.set_header("X-Ratelimit-Remaining", std::to_string(taken.remaining));
        res.set_header("X-Ratelimit-Used", taken.allowed ? "1" : "0");
        if (taken.allowed) return std::nullopt;
        return taken.retry_after_s;
    }
    std::size_t esi_group_burst() const { return std::max<std::size_t>(1, options.esi_burst); }
    // The window in which a group's burst is allowed: the burst at the group's rate.
    Clock::duration esi_group_window() const {
        // The lower bound on the rate keeps a value of 0 from dividing by zero.
        const double seconds = static_cast<double>(esi_group_burst()) / std::max(options.esi_rate, 1e-3);
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // Options::kept_fault, on the second request of a connection.
    bool kept_fault(const httplib::Request& req, httplib::Response& res) {
        if (options.kept_fault == Options::KeptFault::None || requests_on_this_connection() != 2) return false;
        ++counters.kept_faults;
        if (options.kept_fault == Options::KeptFault::Drop) {
            reset_connection(req.remote_port);
            // The client never sees this status, as its socket is gone; it is what the counters
            // and the log record.
            res.status = 500;
            return true;
        }
        // The piece is the start of a JSON array that is never finished. Returning false ends the
        // answer without the closing chunk, so the client can tell that the body was cut short.
        res.set_chunked_content_provider(json_type, [](std::size_t offset, httplib::DataSink& sink) {
            if (offset > 0) return false;  // the connection ends after the first piece
            return sink.write("[{\"a\":", 6);
        });
        return true;
    }

    // The fault that met this request, for the answer's own faults in after().
    static inline thread_local Fault pending = Fault::None;

    // Faults that replace the answer are given here; those that spoil it wait for after().
    bool inject(Service s, const httplib::Request& req, httplib::Response& res) {
        const bool to_esi = s == Service::Esi;
        // Kept for each thread, because after() runs on the same worker as before() for a given
        // request and the two share no other argument to pass it in.
        pending = chaos->next(to_esi);
        if (pending == Fault::None) return false;
        ++counters.faults;
        switch (pending) {
            case Fault::Reset:
                reset_connection(req.remote_port);
                res.status = 500;
                return true;
            case Fault::Stall:
                // Once the wait is over the request goes on as usual, through the limits and to
                // its route.
                std::this_thread::sleep_for(std::chrono::milliseconds(3500));
                return false;  // the client gave up meanwhile
            case Fault::Drip:
                res.set_chunked_content_provider(json_type, [](std::size_t offset, httplib::DataSink& sink) {
                    // Six bytes every 100 ms: the pieces start at offsets 0, 6 and so on up to 36,
                    // and the call at 42 stops. That makes seven pieces over about 0.7 s.
                    if (offset >= 40) return false;  // the connection ends mid-body
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return sink.write("[{\"a\":", 6);
                });
                return true;
            case Fault::ServerError: {
                static const int statuses[] = {500, 502, 503};
                res.status = statuses[chaos->pick(to_esi, 3)];
                if (to_esi) res.set_content(R"({"error":"Internal error"})", json_type);
                else res.set_content("503 Reinforced mode, please try again later", "text/plain");
                return true;
            }
            case Fault::Storm429:
                res.status = 429;
                res.set_header("Retry-After", "1");
                res.set_content(to_esi ? R"({"error":"Too many requests"})" : "429 Too Many Requests",
                                to_esi ? json_type : "text/plain");
                return true;
            case Fault::Storm420:
                // Counted apart from budget_420, so the summary tells a 420 that was injected from
                // one that the client earned by its errors.
                ++counters.injected_420;
                res.status = 420;
                res.set_header("X-ESI-Error-Limit-Remain", "0");
                res.set_header("X-ESI-Error-Limit-Reset", "1");
                res.set_content(esi_limit_body, json_type);
                return true;
            case Fault::RedirectLoop:
                // Points the client back at the path it has just asked for. The repeated request
                // draws its own fault, so the loop lasts only as long as the draws bring it up
                // again.
                res.set_redirect(req.path, 302);
                return true;
            default:
                // pending keeps its value here, which is how spoil() learns what to do once the
                // route has answered.
                return false;  // Truncate, Garble, WrongEncoding: after the answer is made
        }
    }

    // Spoils a made answer the way the pending fault says.
    void spoil(bool to_esi, httplib::Response& res) {
        // Reads and clears in one step, so the next request on this worker does not inherit the
        // fault. Faults that inject() has answered itself arrive here too, but match none of the
        // cases below.
        const Fault fault = std::exchange(pending, Fault::None);
        // Chunked answers have no stored body and pass untouched. The check also keeps the draw
        // below from being asked for a position in an empty body.
        if (res.body.empty()) return;
        if (fault == Fault::Truncate) res.body.resize(res.body.size() / 2);
        if (fault == Fault::Garble) {
            // The closing zero byte is left out of the draw by sizeof junk - 1, so one of nine
            // characters is written. The length stays the same, and two of the six draws may hit
            // the same place.
            static const char junk[] = "{}[],:\"x\\";
            for (int i = 0; i < 6; ++i)
                res.body[chaos->pick(to_esi, res.body.size())] = junk[chaos->pick(to_esi, sizeof junk - 1)];
        }
        if (fault == Fault::WrongEncoding) res.set_header("Content-Encoding", "gzip");
    }

    // Resets the connection from `remote_port` before anything is sent on it: the socket is
    // set to reset on close and closed under the server's feet by putting /dev/null in its
    // place, so the server's own later writes and close go nowhere.
    static void reset_connection(int remote_port) {
        // httplib does not hand its socket to the handlers, so the descriptor is found by the
        // client's port. The search starts at 3 to leave the standard streams alone.
        for (int fd = 3; fd < 4096; ++fd) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            // getpeername fails for plain files, unused numbers and listening sockets, which skips
            // them all.
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) continue;
            if (ntohs(peer.sin_port) != remote_port) continue;
            // Linger switched on with a time of 0 makes the close send a reset instead of an
            // orderly end.
            const linger abort_on_close{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
            // dup2 closes the socket and fills its number in one step. Were it closed first,
            // another thread could be given the same number for a new connection, and the server
            // would then write this answer there. If /dev/null cannot be opened, the connection is
            // left open.
            const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (null < 0) return;
            ::dup2(null, fd);
            ::close(null);
            return;
        }
    }

    // Spends ESI's error budget and sends its state on every ESI answer.
    void after(Service s, httplib::Response& res) {
        // An injected fault is the service's own trouble: it spends none of the client's budget.
        const bool injected = pending != Fault::None;
        // The flag above has to be read before this call, because spoil() clears pending.
        if (chaos) spoil(s == Service::Esi, res);
        if (s != Service::Esi || !options.rules) return;
        auto now = Clock::now();
        // The lock is held from here to the end, so the state sent is the one right after this
        // request's own error, with no other worker's error in between.
        auto budget = esi_errors.write();
        if (res.status >= 400 && !injected) budget->spend(now);
        auto state = budget->state(now);
        // Lowers the shared minimum without a lock. A failed exchange loads the current value into
        // low, and the loop ends as soon as that is no higher than this state, so a lower value
        // from another worker is never overwritten.
        for (auto low = counters.lowest_errors_left.load(); state.remain < low;)
            if (counters.lowest_errors_left.compare_exchange_weak(low, state.remain)) break;
        res.set_header("X-ESI-Error-Limit-Remain", std::to_string(state.remain));
        res.set_header("X-ESI-Error-Limit-Reset", std::to_string(state.reset_seconds));
    }

    void record(Service s, const httplib::Request& req, const httplib::Response& res) {
        ++counters.requests;
        ++(s == Service::Esi ? counters.esi : counters.zkill);
        int st = res.status;
        // Each answer falls into one class; a 420 or 429 is counted here under 4xx and once more
        // on its own below.
        ++(st < 300 ? counters.status_2xx : st < 400 ? counters.status_3xx : st < 500 ? counters.status_4xx : counters.status_5xx);
        if (st == 420) ++counters.status_420;
        if (st == 429) ++counters.status_429;
        std::string encoding = res.get_header_value("Content-Encoding");
        if (encoding == "gzip") ++counters.gzip;
        if (encoding == "br") ++counters.brotli;
        if (!log.is_open()) return;
        double at = std::chrono::duration<double>(Clock::now() - started).count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.3f", at);
        // Workers of both servers write to one log, and the lock keeps their lines whole. The time
        // was taken before it, so neighbouring lines can be slightly out of order.
        std::lock_guard lock(log_mutex);
        log << stamp << ' ' << (s == Service::Esi ? "esi" : "zkill") << ' ' << req.remote_addr << ':' << req.remote_port
            << ' ' << req.method << ' ' << req.target << ' ' << st << " user-agent=\"" << req.get_header_value("User-Agent")
            << "\" content-type=\"" << req.get_header_value("Content-Type") << "\" accept-encoding=\""
            << req.get_header_value("Accept-Encoding") << "\" content-encoding=\"" << encoding
            << "\" bytes=" << res.body.size() << '\n';
        // Flushed line by line, so the log can be followed during a run and the summary that main
        // appends through its own stream lands after these lines.
        log.flush();
    }

    void wire(httplib::Server& server, Service s) {
        // Without at least one worker no request would be answered, so 0 is raised to 1.
        std::size_t threads = static_cast<std::size_t>(std::max(1, options.threads));
        ConnectionCounts& counts = s == Service::Esi ? esi_connections : zkill_connections;
        // Two round trips for a new connection: with 50 ms given, the setup wait is 100 ms.
        const std::chrono::milliseconds setup(2 * options.round_trip_ms);
        // httplib calls this when it begins to listen and owns the queue it gets back. The counts
        // are members of Impl, so the reference stays good while the server runs.
        server.new_task_queue = [this, threads, &counts, setup] {
            return new ConnectionQueue(threads, counts, counters.connections, setup);
        };
        // As the services' fronts do: a head and its body written apart must not wait for
        // the client's delayed acknowledgement on a kept connection.
        server.set_tcp_nodelay(true);
        server.set_keep_alive_timeout(std::max(1, options.idle_close_s));
        server.set_keep_alive_max_count(std::max<std::size_t>(1, options.requests_per_connection));
        // The routes keep a reference to Impl's own data set, not to the one that was passed to
        // start().
        if (s == Service::Esi) add_esi_routes(server, data, options.ids_limit);
        else add_zkill_routes(server, data);
        server.set_pre_routing_handler([this, s](const httplib::Request& req, httplib::Response& res) { return before(s, req, res); });
        server.set_post_routing_handler([this, s](const httplib::Request&, httplib::Response& res) { after(s, res); });
        server.set_logger([this, s](const httplib::Request& req, const httplib::Response& res) { record(s, req, res); });
    }

    Result<int, std::string> bind(httplib::Server& server, int port, const char* what) {
        if (!server.is_valid()) return Err{std::string(what) + ": TLS setup failed"};
        // Port 0 asks for any free port and yields the one chosen; a given port yields itself, or
        // -1 when it cannot be bound. The fixed address keeps both services reachable from this
        // machine only.
        int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
        if (bound <= 0) return Err{std::string(what) + ": cannot bind 127.0.0.1:" + std::to_string(port)};
        return bound;
    }
};

// The order matters: the data set is completed before handlers refer to it, and the credentials
// exist before the servers that load them. Each error return comes before the threads start, so a
// failed start leaves nothing to join.
Result<std::unique_ptr<Standin>, std::string> Standin::start(Options options, Dataset data) {
    if (options.embed_killmails) embed_killmails(data);
    auto impl = std::make_unique<Impl>(std::move(options), std::move(data));
    if (impl->options.tls) {
        auto creds = make_credentials();
        if (!creds) return Err{creds.error()};
        impl->credentials = std::move(creds.value());
    }
    if (!impl->options.log_path.empty()) {
        impl->log.open(impl->options.log_path, std::ios::app);
        if (!impl->log) return Err{"cannot open log " + impl->options.log_path};
    }
    if (impl->options.chaos_seed != 0)
        impl->chaos = std::make_unique<Chaos>(impl->options.chaos_seed, impl->options.chaos_percent);
    impl->esi = impl->make_server();
    impl->zkill = impl->make_server();
    impl->wire(*impl->esi, Service::Esi);
    impl->wire(*impl->zkill, Service::Zkill);
    auto esi_port = impl->bind(*impl->esi, impl->options.esi_port, "esi");
    if (!esi_port) return Err{esi_port.error()};
    auto zkill_port = impl->bind(*impl->zkill, impl->options.zkill_port, "zkill");
    if (!zkill_port) return Err{zkill_port.error()};
    // Stored before the threads run, because the base addresses and stop() read them from here.
    impl->esi_port = *esi_port;
    impl->zkill_port = *zkill_port;
    // Both sockets listen already, so connections made before the threads run simply wait.
    impl->esi_thread = std::thread([s = impl->esi.get()] { s->listen_after_bind(); });
    // The thread holds a bare pointer to the server, which stays valid because stop() joins it
    // before Impl is destroyed.
    impl->zkill_thread = std::thread([s = impl->zkill.get()] { s->listen_after_bind(); });
    return std::unique_ptr<Standin>(new Standin(std::move(impl)));
}

Standin::Standin(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Standin::~Standin() { stop(); }

void Standin::stop() {
    // Makes a second call harmless: main stops the servers itself, and the destructor then calls
    // this again.
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->esi->stop();
    impl_->zkill->stop();
    // Open connections are dealt with between the stop calls and the joins, since the joins below
    // wait until both listening calls have returned.
    end_open_connections(impl_->esi_port);
    end_open_connections(impl_->zkill_port);
    if (impl_->esi_thread.joinable()) impl_->esi_thread.join();
    if (impl_->zkill_thread.joinable()) impl_->zkill_thread.join();
}

// Does nothing when no chaos seed was given, so the signals that main passes on have no effect
// then.
void Standin::set_faults(bool on) {
    if (impl_->chaos) impl_->chaos->set_active(on);
}

std::string Standin::fault_summary() const {
    std::string text;
    if (!impl_->chaos) return text;
    // Goes through the fault kinds by number, which is also their index in the tallies. Kinds that
    // never occurred are listed with 0; without a fault source the text is empty.
    for (int k = 1; k < static_cast<int>(Fault::Count); ++k)
        text += std::string(text.empty() ? "" : " ") + fault_name(static_cast<Fault>(k)) + "=" +
                std::to_string(impl_->chaos->injected[static_cast<std::size_t>(k)].load());
    return text;
}

int Standin::esi_port() const { return impl_->esi_port; }
int Standin::zkill_port() const { return impl_->zkill_port; }
std::string Standin::esi_base() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->esi_port);
}
std::string Standin::zkill_base() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->zkill_port);
}
// Filled in only when TLS is on. The reference lasts as long as this object.
const std::string& Standin::ca_pem() const { return impl_->credentials.ca_pem; }
const Counters& Standin::counters() const { return impl_->counters; }

namespace {
// The three values are loaded one after another, so during a run they need not belong to the same
// moment.
ServiceConnections snapshot(const ConnectionCounts& c) { return {c.opened.load(), c.peak_open.load(), c.most_requests.load()}; }
}  // namespace

ServiceConnections Standin::esi_connections() const { return snapshot(impl_->esi_connections); }
ServiceConnections Standin::zkill_connections() const { return snapshot(impl_->zkill_connections); }

// One line of name=value pairs, which main prints and appends to the log. The counters are read
// one by one, so the figures fit together only once traffic has ended.
std::string Standin::summary() const {
    const Counters& c = impl_->counters;
    auto n = [](const std::atomic<std::uint64_t>& v) { return std::to_string(v.load()); };
    char per_connection[32];
    // 120 requests over 50 connections print as 2.4; without a connection the result is 0.0
    // instead of a division by zero.
    std::snprintf(per_connection, sizeof per_connection, "%.1f",
                  c.connections.load() == 0 ? 0.0
                                            : static_cast<double>(c.requests.load()) / static_cast<double>(c.connections.load()));
    // Opened and peak connections are shown for each service, but most_on_one_connection is the
    // larger of the two figures, not their sum.
    const ServiceConnections esi = esi_connections(), zkill = zkill_connections();
    return "standin summary: requests=" + n(c.requests) + " esi=" + n(c.esi) + " zkill=" + n(c.zkill) +
           " connections=" + n(c.connections) + " esi_connections=" + std::to_string(esi.opened) +
           " zkill_connections=" + std::to_string(zkill.opened) + " requests_per_connection=" + per_connection +
           " kept_requests=" + n(c.kept_requests) + " most_on_one_connection=" +
           std::to_string(std::max(esi.most_requests, zkill.most_requests)) + " peak_open_esi=" +
           std::to_string(esi.peak_open) + " peak_open_zkill=" + std::to_string(zkill.peak_open) + " tls_handshakes=" + n(c.tls_handshakes) + " 2xx=" + n(c.status_2xx) +
           " 3xx=" + n(c.status_3xx) + " 4xx=" + n(c.status_4xx) + " 5xx=" + n(c.status_5xx) +
           " 420=" + n(c.status_420) + " 429=" + n(c.status_429) + " gzip=" + n(c.gzip) + " br=" + n(c.brotli) + " bombs=" + n(c.bombs) + " faults=" + n(c.faults) + " injected_420=" + n(c.injected_420) +
           " budget_420=" + n(c.budget_420) + " lowest_errors_left=" + std::to_string(c.lowest_errors_left.load());
}

}  // namespace vigilor::standin
