/*
 * Replaces files by way of a temporary file and a rename, and reads whole files into anonymous
 * mapped memory. A writer goes through begin, any number of writes and one commit; a descriptor of
 * 0 or more marks it as live, and once that is cleared the destructor has nothing left to remove.
 * The first errno stays in the writer, turns later writes into no-ops and makes commit discard the
 * temporary file. On the reading side a growing buffer is filled until end of file, and its spare
 * room serves the JSON reader afterwards.
 */
#include "core/store/atomic_file.hpp"
#include "core/records/diagnostics.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

namespace vigilor {
namespace {

std::string os_error_text(int err) { return std::generic_category().message(err); }

std::filesystem::path directory_of(const std::filesystem::path& p) {
    auto dir = p.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// A write may take fewer bytes than asked, so the loop goes on from what was done, and a signal
// only causes a retry. On false, errno still holds the cause, which the caller stores.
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
    // The process id keeps names of different processes apart and the counter those of writers
    // within this one, across threads too.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + string chain.
        std::string name = ".";
        name += target.filename().string();
        name += ".tmp-";
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(counter++);
        tmp = directory_of(target) / name;
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses an existing name; only that clash is worth another name, so other errors
        // go straight back to begin.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Flushing the file covers its content but not its name; the new directory entry needs this flush
// of its own to last through a power loss.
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
    // These two errors mean that the flag or the call is not supported. Any other, EEXIST among
    // them, is the real answer and goes to the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the no-replace flag: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

Result<AtomicFileWriter, std::string> AtomicFileWriter::begin(const std::filesystem::path& target) {
    std::filesystem::path tmp;
    const int fd = create_temporary(target, tmp);
    if (fd < 0) return Err{os_error_text(errno)};
    AtomicFileWriter writer(target, std::move(tmp), fd);
    struct stat old {};
    // With no existing target the mode stays as created, 0666 less the umask. A failed fchmod is
    // only recorded here, so it surfaces at commit and the target is left alone.
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) writer.error_ = errno;
    return writer;
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : target_(std::move(other.target_)), tmp_(std::move(other.tmp_)), fd_(other.fd_), error_(other.error_) {
    // The source must give up the descriptor: begin moves its local writer into the Result, and
    // that local's destructor would otherwise close the file and delete the temporary.
    other.fd_ = -1;
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(tmp_.c_str());
    fd_ = -1;
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ >= 0 && error_ == 0 && !write_all(fd_, bytes)) error_ = errno;
}

Status<std::string> AtomicFileWriter::commit() {
    // A second commit, or one on a moved-from writer, ends here with the text for EBADF.
    if (fd_ < 0) return Err{os_error_text(EBADF)};
    // The content must reach the disk before the rename; otherwise a crash could leave the
    // target's name on an incomplete file.
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    const int fd = fd_;
    // Cleared before the close so that the destructor cannot close the same number again, which
    // may by then belong to another file.
    fd_ = -1;
    // The close happens even after an earlier error, and its own failure counts, as some file
    // systems report a failed write only here. The earliest error is the one kept.
    if (::close(fd) != 0 && error_ == 0) error_ = errno;
    if (error_ == 0 && ::rename(tmp_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        ::unlink(tmp_.c_str());
        return Err{os_error_text(error_)};
    }
    sync_directory(directory_of(target_));
    return Unit{};
}

void remove_stale_temporaries(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory_of(target), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // Parsing stops at the dash after the number: ".a.tmp-123-0" gives 123. A name without a
        // number gives 0 and counts as not running.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 sends nothing and only tests for the process; EPERM means it exists under
        // another user. This process's own id counts as not running, so call this while no writer
        // for the target is open here.
        const bool running = pid > 0 && pid != ::getpid() &&
                             (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (!running) ::unlink(entry.path().c_str());
    }
}

Status<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    auto writer = AtomicFileWriter::begin(target);
    if (!writer) return Err{writer.error()};
    writer->write(bytes);
    return writer->commit();
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      released_(std::exchange(other.released_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    // Without this test, assigning an object to itself would unmap its own content first.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        released_ = std::exchange(other.released_, 0);
    }
    return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
    if (data_) ::munmap(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = released_ = 0;
}

bool FileBytes::reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    constexpr size_t HUGE_PAGE = size_t{2} << 20;
    // Rounds up to a multiple of 2 MiB: a request for 3 MiB gives 4 MiB.
    capacity = (capacity + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    // Growing may move the block, so views and end() pointers taken earlier are no longer valid
    // afterwards.
    void* p = data_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                    : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On failure the old mapping, its content and its capacity are unchanged.
    if (p == MAP_FAILED) return false;
    // A hint for large files; without huge pages it simply has no effect.
    if (capacity >= 4 * HUGE_PAGE) ::madvise(p, capacity, MADV_HUGEPAGE);
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
    return true;
}

void FileBytes::release_front(size_t n) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds down to a page boundary, since the last page may hold bytes still needed: with
    // 4096-byte pages, 10000 gives 8192.
    const size_t to = std::min(n, capacity_) / page * page;
    if (to <= released_) return;
    ::madvise(data_ + released_, to - released_, MADV_DONTNEED);
    released_ = to;
}

FileText read_whole_file(const std::filesystem::path& path) {
    FileText result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.kind = errno == ENOENT ? FileText::Kind::Missing : FileText::Kind::Unreadable;
        return result;
    }
    // Unreadable is the default from here on; only reaching end of file turns it into Read, so
    // each early way out reports failure.
    result.kind = FileText::Kind::Unreadable;
    FileBytes& bytes = result.bytes;
    struct stat st {};
    // One spare byte, so that reading the expected size does not look like a full buffer, and
    // the room a JSON reader may read past the end.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        bytes.reserve(static_cast<size_t>(st.st_size) + 1 + json::Reader::PADDING)) {
        while (true) {
            // A full buffer before end of file means the file grew after fstat; the request is for
            // about twice the bytes read so far.
            if (bytes.room() == 0 && !bytes.reserve(2 * (bytes.view().size() + 1))) break;  // it grew
            const ssize_t n = ::read(fd, bytes.end(), bytes.room());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                result.kind = FileText::Kind::Read;
                break;
            }
            bytes.grow(static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // Drops a partial read, so text() is empty unless the kind is Read.
    if (result.kind != FileText::Kind::Read) bytes = FileBytes{};
    return result;
}

std::optional<std::filesystem::path> keep_unreadable(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::string base = name + ".unreadable-" + utc_stamp();
    for (int n = 0; n < 1000; ++n) {
        const std::string kept = n == 0 ? base : base + "-" + std::to_string(n);
        const auto to = directory_of(path) / kept;
        const int err = rename_no_replace(path, to);
        // Only a taken name leads to the next suffix; another error would recur with each name, so
        // it ends the search.
        if (err == EEXIST) continue;
        if (err != 0) return std::nullopt;
        diagnostic("kept unreadable " + name + " as " + kept);
        return to;
    }
    return std::nullopt;
}

}  // namespace vigilor
