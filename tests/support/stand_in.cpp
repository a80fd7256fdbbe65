/*
 * Runs an httplib server on a background thread for tests and keeps a copy of each request that
 * reaches a route. The constructor installs the hooks, get() and post() wrap handlers in
 * recorded(), start() binds and launches the thread, and the destructor stops and joins it.
 * Handlers run on pool threads, so the request list is touched only under mutex_. The second class
 * holds a listening socket without a thread.
 */
#include "stand_in.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "test_ca.hpp"

namespace vigilor::testing {

StandIn::StandIn(Scheme scheme, std::size_t threads) : scheme_(scheme) {
    if (scheme == Scheme::Https) {
        const auto& certs = test_certificates();
        server_ = std::make_unique<httplib::SSLServer>(certs.cert_file.c_str(), certs.key_file.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // The server calls this factory when it starts to listen and takes ownership of the pool,
    // hence the bare new.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // This replaces the library's default callback, so the reuse option is set here; it also
    // yields the listening descriptor that start() needs.
    server_->set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listen_fd_ = sock;
    });
    // The sleep occupies a pool thread: with 8 threads and 100 ms, at most 80 requests pass per
    // second. Unhandled lets routing continue.
    server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        const auto latency = latency_.load();
        if (latency.count() > 0) std::this_thread::sleep_for(latency);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

httplib::Server::Handler StandIn::recorded(httplib::Server::Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        {
            // The lock ends before the handler runs, so handlers run in parallel and may call
            // requests() without deadlock.
            std::lock_guard lock(mutex_);
            seen_.push_back(SeenRequest{req.method, req.path, req.body, req.headers});
        }
        handler(req, res);
    };
}

void StandIn::get(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Get(pattern, recorded(std::move(handler)));
}

void StandIn::post(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Post(pattern, recorded(std::move(handler)));
}

StandIn::~StandIn() {
    // stop() makes listen_after_bind() return; the join keeps the members alive until the thread
    // is done with them.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool StandIn::start() {
    if (!server_->is_valid()) return false;
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    // The library listens with a backlog of 5; many clients connecting at once need more.
    if (listen_fd_ >= 0) ::listen(listen_fd_, 1024);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits at most about one second (500 times 2 ms).
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return server_->is_running();
}

std::string StandIn::base() const {
    return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<SeenRequest> StandIn::requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

std::vector<std::string> StandIn::paths() const {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r.path);
    return out;
}

std::size_t StandIn::request_count() const {
    std::lock_guard lock(mutex_);
    return seen_.size();
}

SilentListener::SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname() reads the choice back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    port_ = ntohs(addr.sin_port);
}

SilentListener::~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
}

std::string SilentListener::base(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
}

}  // namespace vigilor::testing
