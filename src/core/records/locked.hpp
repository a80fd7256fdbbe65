/*
 * Keeps a value beside its mutex and hands out guards that carry both the held lock and a pointer
 * to the value, so access lasts as long as the guard lives. Read guards may coexist, while a write
 * guard excludes all others. The guards point into the Locked object without owning it, so some
 * Shared handle must outlive them.
 */
#pragma once
// A value behind a reader-writer lock, reached only through RAII guards.
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace vigilor {

template <class T>
class Locked {
public:
    class ReadGuard {
    public:
        const T& operator*() const { return *value_; }
        const T* operator->() const { return value_; }
    private:
        friend class Locked;
        ReadGuard(std::shared_lock<std::shared_mutex> lock, const T* value)
            : lock_(std::move(lock)), value_(value) {}
        std::shared_lock<std::shared_mutex> lock_;
        const T* value_;
    };

    class WriteGuard {
    public:
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }
    private:
        friend class Locked;
        WriteGuard(std::unique_lock<std::shared_mutex> lock, T* value)
            : lock_(std::move(lock)), value_(value) {}
        std::unique_lock<std::shared_mutex> lock_;
        T* value_;
    };

    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}
    // The value built in place, for values that cannot move.
    template <class... Args>
    explicit Locked(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
    // Guards keep the addresses of the mutex and the value, so the object must stay where it is.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // Blocks while a writer holds the lock. A thread that already holds a guard on this object
    // must not ask for another, as std::shared_mutex is not recursive.
    ReadGuard read() const { return ReadGuard(std::shared_lock(mutex_), &value_); }
    WriteGuard write() { return WriteGuard(std::unique_lock(mutex_), &value_); }

    // Returns at once, empty when the lock was not obtained; the standard lets this fail even with
    // no writer present.
    std::optional<ReadGuard> try_read() const {
        std::shared_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return std::nullopt;
        return ReadGuard(std::move(lock), &value_);
    }
    std::optional<WriteGuard> try_write() {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return std::nullopt;
        return WriteGuard(std::move(lock), &value_);
    }

    // A copy of the value taken under the read lock.
    T snapshot() const { return *read(); }

private:
    // Mutable so that const readers can lock it.
    mutable std::shared_mutex mutex_;
    T value_{};
};

template <class T>
using Shared = std::shared_ptr<Locked<T>>;

template <class T>
Shared<T> make_shared_locked(T value = T{}) {
    return std::make_shared<Locked<T>>(std::move(value));
}

}  // namespace vigilor
