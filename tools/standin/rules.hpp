#pragma once
// The services' traffic rules: a token bucket for zKillboard, a floating window for each of
// ESI's route groups, and ESI's error budget. Plain values; the server keeps each behind a
// lock and passes the time in.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <deque>
#include <optional>

namespace vigilor::standin {

using Clock = std::chrono::steady_clock;

// Allows `rate` requests a second on average, with bursts of up to `rate` requests (at least one).
class TokenBucket {
public:
    TokenBucket(double rate, Clock::time_point now)
        : rate_(rate), capacity_(std::max(1.0, rate)), tokens_(capacity_), last_(now) {}

    // Takes a token, or tells how many whole seconds to wait before one is free.
    std::optional<int> take(Clock::time_point now) {
        double elapsed = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        tokens_ = std::min(capacity_, tokens_ + std::max(0.0, elapsed) * rate_);
        if (tokens_ >= 1.0) {
            tokens_ -= 1.0;
            return std::nullopt;
        }
        return std::max(1, static_cast<int>(std::ceil((1.0 - tokens_) / rate_)));
    }

private:
    double rate_;
    double capacity_;
    double tokens_;
    Clock::time_point last_;
};

// ESI's limit on one route group: at most `limit` requests arrive in any `window`; a request
// beyond is refused (and counts for nothing in the window).
class FloatingWindow {
public:
    struct Taken {
        bool allowed;
        std::size_t remaining;  // requests still allowed in the window after this one
        int retry_after_s;      // when refused: whole seconds until one is allowed (at least 1)
    };

    FloatingWindow(std::size_t limit, Clock::duration window) : limit_(std::max<std::size_t>(1, limit)), window_(window) {}

    Taken take(Clock::time_point now) {
        while (!arrivals_.empty() && arrivals_.front() + window_ <= now) arrivals_.pop_front();
        if (arrivals_.size() >= limit_) {
            const double wait = std::chrono::duration<double>(arrivals_.front() + window_ - now).count();
            return {false, 0, std::max(1, static_cast<int>(std::ceil(wait)))};
        }
        arrivals_.push_back(now);
        return {true, limit_ - arrivals_.size(), 0};
    }

private:
    std::size_t limit_;
    Clock::duration window_;
    std::deque<Clock::time_point> arrivals_;
};

// ESI's error limit: every 4xx/5xx answer spends one of `budget` errors; the budget comes
// back whole at the end of each fixed window counted from `start`.
class ErrorBudget {
public:
    struct State {
        int remain;
        int reset_seconds;  // seconds left in the current window
    };

    ErrorBudget(int budget, std::chrono::seconds window, Clock::time_point start)
        : budget_(budget), remain_(budget), window_(window), start_(start) {}

    State state(Clock::time_point now) {
        roll(now);
        auto left = start_ + window_ * (window_index_ + 1) - now;
        int secs = static_cast<int>(std::ceil(std::chrono::duration<double>(left).count()));
        return {remain_, std::clamp(secs, 0, static_cast<int>(window_.count()))};
    }
    bool exhausted(Clock::time_point now) { return state(now).remain == 0; }
    void spend(Clock::time_point now) {
        roll(now);
        if (remain_ > 0) --remain_;
    }

private:
    void roll(Clock::time_point now) {
        long long index = window_.count() > 0 ? (now - start_) / window_ : 0;
        if (index > window_index_) {
            window_index_ = index;
            remain_ = budget_;
        }
    }

    int budget_;
    int remain_;
    std::chrono::seconds window_;
    Clock::time_point start_;
    long long window_index_ = 0;
};

}  // namespace vigilor::standin
