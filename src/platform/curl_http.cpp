#include "curl_http.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string_view>
#include <mutex>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "core/records/locked.hpp"

namespace vigilor {
namespace {

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Move-only owners of the curl handles: the easy handle (which keeps its connection), the
// header list of one request, and the share handle behind all of a client's easy handles.
class EasyHandle {
public:
    EasyHandle() : h_(curl_easy_init()) {}
    EasyHandle(EasyHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    EasyHandle& operator=(EasyHandle&& o) noexcept {
        if (this != &o) {
            if (h_) curl_easy_cleanup(h_);
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    ~EasyHandle() { if (h_) curl_easy_cleanup(h_); }
    CURL* get() const { return h_; }
private:
    CURL* h_;
};

// Name lookups and TLS sessions shared between handles used on several threads at once,
// each kind of data behind its own lock (curl takes them; they guard nothing of ours).
class ShareHandle {
public:
    ShareHandle() : h_(curl_share_init()) {
        if (!h_) return;
        const bool ok = curl_share_setopt(h_, CURLSHOPT_LOCKFUNC, lock) == CURLSHE_OK &&
                        curl_share_setopt(h_, CURLSHOPT_UNLOCKFUNC, unlock) == CURLSHE_OK &&
                        curl_share_setopt(h_, CURLSHOPT_USERDATA, &locks_) == CURLSHE_OK &&
                        curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
                        curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
        if (!ok) {
            curl_share_cleanup(h_);
            h_ = nullptr;
        }
    }
    ShareHandle(const ShareHandle&) = delete;
    ShareHandle& operator=(const ShareHandle&) = delete;
    ~ShareHandle() { if (h_) curl_share_cleanup(h_); }
    CURLSH* get() const { return h_; }  // null when sharing could not be set up: nothing is shared

private:
    using Locks = std::array<std::mutex, CURL_LOCK_DATA_LAST>;
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        (*static_cast<Locks*>(user))[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        (*static_cast<Locks*>(user))[static_cast<std::size_t>(data)].unlock();
    }
    Locks locks_;
    CURLSH* h_;
};

class HeaderList {
public:
    HeaderList() = default;
    HeaderList(HeaderList&& o) noexcept : list_(std::exchange(o.list_, nullptr)) {}
    HeaderList& operator=(HeaderList&&) = delete;
    ~HeaderList() { if (list_) curl_slist_free_all(list_); }
    bool append(const std::string& line) {
        curl_slist* next = curl_slist_append(list_, line.c_str());
        if (!next) return false;
        list_ = next;
        return true;
    }
    curl_slist* get() const { return list_; }
private:
    curl_slist* list_ = nullptr;
};

bool line_starts_head(const char* data, size_t n) { return n >= 5 && std::string_view(data, 5) == "HTTP/"; }

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the callbacks collect: the final response's head and body, and whether a head that
// ends the exchange (not an interim or redirect head) has fully arrived.
struct Exchange {
    HttpResponse response;
    bool follow_redirects = true;
    long head_status = 0;
    bool final_head_done = false;
    std::size_t head_lines = 0;
    std::size_t head_bytes = 0;
    const CurlHttpOptions* limits = nullptr;
    std::string refused;  // why the answer was cut off; empty while it is within bounds
    std::size_t received = 0;  // bytes of head and body that arrived, refused ones included
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    ex.received += n;
    if (line_starts_head(data, n)) ex.head_lines = ex.head_bytes = 0;
    ex.head_lines += 1;
    ex.head_bytes += n;
    if (ex.head_lines > ex.limits->max_header_lines || ex.head_bytes > ex.limits->max_header_bytes) {
        ex.refused = "the answer's head is larger than " + std::to_string(ex.limits->max_header_lines) +
                     " lines or " + std::to_string(ex.limits->max_header_bytes) + " bytes";
        return 0;  // curl ends the transfer with a write error
    }
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {  // a new head begins: a redirect or interim one came before
        ex.response.headers.clear();
        ex.final_head_done = false;
        const auto space = line.find(' ');
        ex.head_status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
    } else if (line.empty()) {
        ex.final_head_done =
            ex.head_status >= 200 && (!ex.follow_redirects || !is_redirect(ex.head_status));
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        size_t v = colon + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
        ex.response.headers.emplace_back(line.substr(0, colon), line.substr(v));
    }
    return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    ex.received += n;
    if (n > ex.limits->max_body_bytes - std::min(ex.limits->max_body_bytes, ex.response.body.size())) {
        ex.refused = "the answer's body is larger than " + std::to_string(ex.limits->max_body_bytes) + " bytes";
        return 0;  // curl ends the transfer with a write error
    }
    ex.response.body.append(data, n);
    return n;
}

HttpError build_error(std::string what) { return HttpError{HttpError::Kind::ClientBuild, std::move(what)}; }

// The scheme, host and port an address starts with: the handles kept for it.
std::string address_of(const std::string& url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return url;
    return url.substr(0, url.find('/', scheme_end + 3));
}

// Failures that can mean a kept connection the server had closed while it sat idle.
bool broken_before_answer(CURLcode code) {
    return code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR;
}

// One exchange on `h` as the options and the request say; what came back is in `ex`.
struct Attempt {
    CURLcode code = CURLE_OK;
    long connects = 0;  // new connections the exchange made (0: it ran on a kept one)
    std::array<char, CURL_ERROR_SIZE> error_text{};
};

}  // namespace

struct CurlHttpClient::Pool {
    ShareHandle share;  // declared first: outlives every easy handle below
    Locked<std::map<std::string, std::vector<EasyHandle>>> idle;

    EasyHandle take(const std::string& address) {
        {
            auto kept = idle.write();
            auto found = kept->find(address);
            if (found != kept->end() && !found->second.empty()) {
                EasyHandle easy = std::move(found->second.back());
                found->second.pop_back();
                return easy;
            }
        }
        return EasyHandle();
    }

    // A handle beyond `most` is closed by the caller, after the lock is gone (closing
    // sends a TLS close notice).
    void give_back(const std::string& address, EasyHandle& easy, std::size_t most) {
        auto kept = idle.write();
        auto& handles = (*kept)[address];
        if (handles.size() < most) handles.push_back(std::move(easy));
    }
};

namespace {

void perform(CURL* h, CURLSH* share, const HttpRequest& request, const CurlHttpOptions& options,
             curl_slist* headers, long timeout_ms, bool fresh, Exchange& ex, Attempt& attempt) {
    curl_easy_reset(h);  // keeps the handle's live connection, its caches and nothing else
    // Redirects may only stay on the scheme the request started with.
    const char* scheme = request.url.rfind("http://", 0) == 0 ? "http" : "https";
    ex.follow_redirects = options.follow_redirects;
    ex.limits = &options;
    bool ok = true;
    auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(h, opt, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, timeout_ms);
    set(CURLOPT_PROTOCOLS_STR, scheme);
    set(CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    set(CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
    if (options.follow_redirects) set(CURLOPT_MAXREDIRS, options.max_redirects);
    set(CURLOPT_ACCEPT_ENCODING, "");  // offer every decoder curl has, decode transparently
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.keep_connections) set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_MAXCONNECTS, 1L);  // one handle, one connection
    if (fresh) set(CURLOPT_FRESH_CONNECT, 1L);
    if (share) set(CURLOPT_SHARE, share);
    // An announced length past the bound fails at once; the body callback keeps the bound for
    // answers of unknown length and for what decompression makes of them.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes));
    set(CURLOPT_ERRORBUFFER, attempt.error_text.data());
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, &ex);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, &ex);
    if (options.ca_file) set(CURLOPT_CAINFO, options.ca_file->c_str());
    if (headers) set(CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.c_str());
    } else if (request.method != "GET") {
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!ok) {
        attempt.code = CURLE_FAILED_INIT;
        return;
    }
    attempt.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &attempt.connects);
}

}  // namespace

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : options_(std::move(options)) {
    init_curl_once();
    pool_ = std::make_unique<Pool>();
}

CurlHttpClient::~CurlHttpClient() = default;

std::size_t CurlHttpClient::idle_handles(const std::string& url) const {
    auto kept = pool_->idle.read();
    auto found = kept->find(address_of(url));
    return found == kept->end() ? 0 : found->second.size();
}

Result<HttpResponse, HttpError> CurlHttpClient::send(const HttpRequest& request) {
    const auto started = std::chrono::steady_clock::now();
    const std::string address = address_of(request.url);
    EasyHandle easy = options_.keep_connections ? pool_->take(address) : EasyHandle();
    CURL* h = easy.get();
    if (!h) return Err{build_error("could not create an HTTP handle")};

    HeaderList headers;
    for (const auto& [name, value] : request.headers)
        if (!headers.append(name + ": " + value)) return Err{build_error("could not build the header list")};
    // curl would otherwise add "Expect: 100-continue" to larger POST bodies.
    if (request.method == "POST" && !headers.append("Expect:"))
        return Err{build_error("could not build the header list")};

    Exchange ex;
    Attempt attempt;
    perform(h, pool_->share.get(), request, options_, headers.get(), options_.timeout_ms, false, ex, attempt);
    if (attempt.code == CURLE_FAILED_INIT) return Err{build_error("could not set up the HTTP handle")};
    connections_ += static_cast<uint64_t>(std::max(0L, attempt.connects));
    if (options_.keep_connections && broken_before_answer(attempt.code) && ex.received == 0 && attempt.connects == 0) {
        // The kept connection was gone before anything came back: once more on a new one,
        // within what is left of the time limit.
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        const long left = std::max(1L, options_.timeout_ms - static_cast<long>(spent.count()));
        ++resent_;
        ex = Exchange{};
        attempt = Attempt{};
        perform(h, pool_->share.get(), request, options_, headers.get(), left, true, ex, attempt);
        if (attempt.code == CURLE_FAILED_INIT) return Err{build_error("could not set up the HTTP handle")};
        connections_ += static_cast<uint64_t>(std::max(0L, attempt.connects));
    }
    const CURLcode code = attempt.code;
    const char* error_text = attempt.error_text.data();
    if (code == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &ex.response.status);
    curl_easy_reset(h);  // nothing of this request (buffers on this stack) stays set on the handle
    if (options_.keep_connections) pool_->give_back(address, easy, options_.kept_per_address);
    if (code != CURLE_OK) {
        std::string text = "error sending request for url (" + request.url + "): " + curl_easy_strerror(code);
        if (error_text[0]) text += std::string(" (") + error_text + ")";
        if (!ex.refused.empty()) text += " (" + ex.refused + ")";
        const auto kind = ex.final_head_done ? HttpError::Kind::Body : HttpError::Kind::Request;
        if (kind == HttpError::Kind::Body)
            text = "error decoding response body: " +
                   (ex.refused.empty() ? std::string(curl_easy_strerror(code)) : ex.refused) +
                   (error_text[0] ? std::string(" (") + error_text + ")" : std::string());
        return Err{HttpError{kind, std::move(text)}};
    }
    return std::move(ex.response);
}

}  // namespace vigilor
