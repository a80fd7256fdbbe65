/*
 * Owns at most one descriptor, -1 standing for none, and moving it leaves -1 behind so the number
 * is not closed twice.
 */
#pragma once
// A file descriptor closed with its owner.
#include <unistd.h>

#include <utility>

namespace vigilor::chatlogs {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        // A self-move would otherwise close the descriptor and keep its number.
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace vigilor::chatlogs
