#pragma once
// Whole-file reading and replacing for the data files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vigilor {

// Replaces `target` with `bytes` so that a reader (or a crash) sees either the old file or the
// new one, never a mix: the bytes go to a new file in the same directory, which is flushed to
// disk and then renamed over the target; the directory is flushed too. An existing target's
// permission bits carry over. On failure the temporary file is removed, the target is left as
// it was, and the error is the system's text for the cause (e.g. "Permission denied").
Status<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// The whole content of a file, telling a missing file apart from one that exists but cannot
// be read.
struct FileText {
    enum class Kind { Missing, Unreadable, Read };
    Kind kind = Kind::Missing;
    std::string bytes;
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
    FileText file = read_whole_file(path);
    if (file.kind == FileText::Kind::Missing) return std::nullopt;
    if (file.kind == FileText::Kind::Read) {
        auto value = parse(std::string_view(file.bytes));
        if (value) return value;
    }
    keep_unreadable(path);
    return std::nullopt;
}

}  // namespace vigilor
