#pragma once
// When a file was last written, from its stat record: the one place the chat-log code reads it.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace vigilor::chatlogs {

inline std::chrono::system_clock::time_point modified_time(const struct stat& st) {
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
}

// The entry's own time (a symbolic link's, not its target's); none when there is no entry.
inline std::optional<std::chrono::system_clock::time_point> entry_modified_time(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return modified_time(st);
}

}  // namespace vigilor::chatlogs
