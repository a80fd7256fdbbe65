/*
 * Replaces and reads whole files through POSIX calls, and moves damaged ones aside. A write goes
 * to a temporary file beside the target, is flushed and closed, and only then renamed over it; the
 * directory is flushed last. Reading sorts the result into missing, unreadable or read, and moving
 * aside relies on a rename that refuses a name already taken. Errors travel as errno values, so
 * each must be picked up before another system call can overwrite it.
 */
#include "atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace vigilor {
namespace {

std::string os_error_text(int err) { return std::generic_category().message(err); }

std::filesystem::path directory_of(const std::filesystem::path& p) {
    // A bare name such as "a.json" has an empty parent, which open() would reject, so it becomes
    // ".".
    auto dir = p.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// A single write may take only part of the bytes, so the loop resumes at `done`; on false, errno
// still holds the cause for the caller.
bool write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Opens a new, not yet existing file beside `target` for writing.
int create_temporary(const std::filesystem::path& target, std::filesystem::path& tmp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Rename cannot cross file systems, hence the target's own directory. Process id and
        // counter keep concurrent writers apart.
        tmp = directory_of(target) / ("." + target.filename().string() + ".tmp-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(counter++));
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another attempt, which gets the next counter value;
        // other errors go back with errno intact.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename has happened; a failure here cannot be undone
    ::close(fd);
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Renames `from` to `to` unless `to` exists. Returns 0, or the errno.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the no-replace flag: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

Status<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path tmp;
    const int fd = create_temporary(target, tmp);
    if (fd < 0) return Err{os_error_text(errno)};

    struct stat old {};
    bool ok = true;
    // Without an existing target the mode from open(), cut by the umask, stays.
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) ok = false;
    ok = ok && write_all(fd, bytes) && ::fsync(fd) == 0;
    // Saved now because close and unlink below may change errno.
    int err = ok ? 0 : errno;
    // A close error counts only when nothing failed earlier, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return Err{os_error_text(err)};
    }
    sync_directory(directory_of(target));
    return Unit{};
}

FileText read_whole_file(const std::filesystem::path& path) {
    FileText result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.kind = errno == ENOENT ? FileText::Kind::Missing : FileText::Kind::Unreadable;
        return result;
    }
    // Holds until the read loop ends without error, so a directory or other non-regular file stays
    // Unreadable.
    result.kind = FileText::Kind::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        result.bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        bool ok = true;
        char extra[65536];  // the file may have grown since fstat
        // If fstat saw 10 bytes and the file now has 15, the first read fills the string, the next
        // puts 5 into `extra` to be appended, and a last one returns 0.
        while (true) {
            const bool full = done == result.bytes.size();
            char* into = full ? extra : result.bytes.data() + done;
            const size_t room = full ? sizeof extra : result.bytes.size() - done;
            const ssize_t n = ::read(fd, into, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            if (full) result.bytes.append(extra, static_cast<size_t>(n));
            done += static_cast<size_t>(n);
        }
        // Cuts the unfilled tail if the file shrank meanwhile.
        result.bytes.resize(done);
        if (ok) result.kind = FileText::Kind::Read;
    }
    ::close(fd);
    if (result.kind != FileText::Kind::Read) result.bytes.clear();
    return result;
}

std::optional<std::filesystem::path> keep_unreadable(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::string base = name + ".unreadable-" + utc_stamp();
    // The stamp counts whole seconds, so a second copy within one second collides and gets "-1".
    for (int n = 0; n < 1000; ++n) {
        const std::string kept = n == 0 ? base : base + "-" + std::to_string(n);
        const auto to = directory_of(path) / kept;
        const int err = rename_no_replace(path, to);
        if (err == EEXIST) continue;
        if (err != 0) return std::nullopt;
        const std::string line = "kept unreadable " + name + " as " + kept + "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return to;
    }
    return std::nullopt;
}

}  // namespace vigilor
