#pragma once
// Whole-file reading and replacing for the data files.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/json_pull.hpp"
#include "core/records/result.hpp"

namespace vigilor {

// Replaces a file so that a reader (or a crash) sees either the old file or the new one, never
// a mix: the bytes go to a new file in the same directory, which is flushed to disk and then
// renamed over the target; the directory is flushed too. An existing target's permission bits
// carry over. Without a successful commit (an error, or the writer dropped) the temporary file
// is removed and the target stays as it was. Errors are the system's text for the cause
// (e.g. "Permission denied").
class AtomicFileWriter {
public:
    static Result<AtomicFileWriter, std::string> begin(const std::filesystem::path& target);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // Appends to the new file. The first failure is kept and returned by commit.
    void write(std::string_view bytes);
    Status<std::string> commit();

private:
    AtomicFileWriter(std::filesystem::path target, std::filesystem::path tmp, int fd)
        : target_(std::move(target)), tmp_(std::move(tmp)), fd_(fd) {}
    void abandon();

    std::filesystem::path target_;
    std::filesystem::path tmp_;
    int fd_ = -1;
    int error_ = 0;
};

// The whole of `bytes` through an AtomicFileWriter.
Status<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Removes the temporary files a writer for `target` left behind when it was killed before its
// commit (".<name>.tmp-<pid>-<n>" beside the target), except those of a process still running.
void remove_stale_temporaries(const std::filesystem::path& target);

// A file's whole content in memory. Large files are read into memory that the kernel may back
// with huge pages, which makes the first touch of a 100 MB store several times cheaper.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    ~FileBytes();

    std::string_view view() const { return {data_, size_}; }
    // Hands the whole pages among the first `n` bytes back to the system; they read as zeros
    // afterwards. For a reader that is done with the start of the content.
    void release_front(size_t n);
    // Room for at least `capacity` bytes, keeping the current content.
    bool reserve(size_t capacity);
    char* end() { return data_ + size_; }
    size_t room() const { return capacity_ - size_; }
    void grow(size_t n) { size_ += n; }

private:
    void release();
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t released_ = 0;  // bytes at the start handed back, a whole number of pages
};

// The whole content of a file, telling a missing file apart from one that exists but cannot
// be read.
struct FileText {
    enum class Kind { Missing, Unreadable, Read };
    Kind kind = Kind::Missing;
    FileBytes bytes;
    std::string_view text() const { return bytes.view(); }
};
FileText read_whole_file(const std::filesystem::path& path);

// Moves a file that exists but could not be read or parsed out of the way, so that the next
// save cannot destroy it: it becomes "<name>.unreadable-<UTC time>" in the same directory, with
// "-1", "-2", ... appended when that name is taken (an earlier kept copy is never replaced).
// Prints one line on standard output, "kept unreadable <name> as <new name>", and returns the
// new path; none (and nothing printed) when the file could not be moved.
std::optional<std::filesystem::path> keep_unreadable(const std::filesystem::path& path);

// Reads `path` and parses it with `parse` (text → optional value). A missing file gives none
// silently; a file that exists but cannot be read or parsed is kept aside as above, then none.
template <class Parse>
auto read_or_keep(const std::filesystem::path& path, Parse parse) -> decltype(parse(std::string_view{})) {
    const FileText file = read_whole_file(path);
    if (file.kind == FileText::Kind::Missing) return std::nullopt;
    if (file.kind == FileText::Kind::Read) {
        // The buffer's spare room past the text lets a JSON reader work on it in place.
        std::optional<json::PaddedScope> padded;
        if (file.bytes.room() >= json::Reader::PADDING) padded.emplace(file.text());
        auto value = parse(file.text());
        if (value) return value;
    }
    keep_unreadable(path);
    return std::nullopt;
}

}  // namespace vigilor
