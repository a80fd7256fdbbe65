#pragma once
// An HttpClient without a network: answers by address from a table, records every request.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/lookup/http.hpp"

namespace vigilor::testing {

// A killmail hash for test answers: 40 hexadecimal characters that spell out `id`.
inline std::string mail_hash(unsigned long long id) {
    std::string hex = "0123456789abcdef";
    std::string out(40, '0');
    for (std::size_t i = 40; i-- > 0 && id != 0; id /= 16) out[i] = hex[id % 16];
    return out;
}

class FakeHttp : public HttpClient {
public:
    using Answer = Result<HttpResponse, HttpError>;

    void answer(const std::string& url, std::string body, long status = 200) {
        std::lock_guard lock(mutex_);
        answers_.insert_or_assign(url, Answer(HttpResponse{status, {}, std::move(body)}));
    }
    void fail(const std::string& url, HttpError::Kind kind, std::string description) {
        std::lock_guard lock(mutex_);
        answers_.insert_or_assign(url, Answer(Err{HttpError{kind, std::move(description)}}));
    }
    // Called with each request before it is answered (outside the fake's lock).
    void on_send(std::function<void(const HttpRequest&)> hook) { hook_ = std::move(hook); }

    Answer send(const HttpRequest& request) override {
        if (hook_) hook_(request);
        std::lock_guard lock(mutex_);
        sent_.push_back(request);
        auto it = answers_.find(request.url);
        if (it == answers_.end()) return HttpResponse{404, {}, R"({"error":"not found"})"};
        return it->second;
    }

    std::vector<HttpRequest> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& r : sent()) out.push_back(r.url);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<HttpRequest> sent_;
    std::function<void(const HttpRequest&)> hook_;
};

}  // namespace vigilor::testing
