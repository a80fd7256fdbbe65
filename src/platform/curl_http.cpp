#include "curl_http.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <mutex>
#include <utility>

#include <curl/curl.h>

namespace vigilor {
namespace {

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Move-only owners of the two curl handles a request needs.
class EasyHandle {
public:
    EasyHandle() : h_(curl_easy_init()) {}
    EasyHandle(EasyHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    EasyHandle& operator=(EasyHandle&&) = delete;
    ~EasyHandle() { if (h_) curl_easy_cleanup(h_); }
    CURL* get() const { return h_; }
private:
    CURL* h_;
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
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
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
    if (n > ex.limits->max_body_bytes - std::min(ex.limits->max_body_bytes, ex.response.body.size())) {
        ex.refused = "the answer's body is larger than " + std::to_string(ex.limits->max_body_bytes) + " bytes";
        return 0;  // curl ends the transfer with a write error
    }
    ex.response.body.append(data, n);
    return n;
}

HttpError build_error(std::string what) { return HttpError{HttpError::Kind::ClientBuild, std::move(what)}; }

}  // namespace

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : options_(std::move(options)) { init_curl_once(); }

Result<HttpResponse, HttpError> CurlHttpClient::send(const HttpRequest& request) {
    EasyHandle easy;
    CURL* h = easy.get();
    if (!h) return Err{build_error("could not create an HTTP handle")};

    HeaderList headers;
    for (const auto& [name, value] : request.headers)
        if (!headers.append(name + ": " + value)) return Err{build_error("could not build the header list")};
    // curl would otherwise add "Expect: 100-continue" to larger POST bodies.
    if (request.method == "POST" && !headers.append("Expect:"))
        return Err{build_error("could not build the header list")};

    // Redirects may only stay on the scheme the request started with.
    const char* scheme = request.url.rfind("http://", 0) == 0 ? "http" : "https";
    Exchange ex;
    ex.follow_redirects = options_.follow_redirects;
    ex.limits = &options_;
    char error_text[CURL_ERROR_SIZE] = {};
    bool ok = true;
    auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(h, opt, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, options_.timeout_ms);
    set(CURLOPT_PROTOCOLS_STR, scheme);
    set(CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    set(CURLOPT_FOLLOWLOCATION, options_.follow_redirects ? 1L : 0L);
    if (options_.follow_redirects) set(CURLOPT_MAXREDIRS, options_.max_redirects);
    set(CURLOPT_ACCEPT_ENCODING, "");  // offer every decoder curl has, decode transparently
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_FORBID_REUSE, 1L);
    // An announced length past the bound fails at once; the body callback keeps the bound for
    // answers of unknown length and for what decompression makes of them.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.max_body_bytes));
    set(CURLOPT_ERRORBUFFER, error_text);
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, &ex);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, &ex);
    if (options_.ca_file) set(CURLOPT_CAINFO, options_.ca_file->c_str());
    if (headers.get()) set(CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.c_str());
    } else if (request.method != "GET") {
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!ok) return Err{build_error("could not set up the HTTP handle")};

    const CURLcode code = curl_easy_perform(h);
    long connects = 0;
    if (curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0)
        connections_ += static_cast<uint64_t>(connects);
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
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &ex.response.status);
    return std::move(ex.response);
}

}  // namespace vigilor
