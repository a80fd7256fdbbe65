/*
 * Support for tests that work on real files: a directory that lives as long as its object, and
 * helpers that fetch expected texts and derive variants of them. Reading and writing use binary
 * streams, so a comparison sees the exact bytes on disk.
 */
#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vigilor::testing {

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, not a temporary
        // path.
        std::string tmpl = (std::filesystem::temp_directory_path() / "vigilor-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        // A test may have taken the owner's write permission from the directory; without it the
        // entries inside could not be removed. Errors go to ec, so nothing throws here.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same directory a second time.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return read_file(path_ / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

    // Names of every entry, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string read_file(const std::filesystem::path& p) {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

inline std::string golden(const std::string& name) {
    return ScratchDir::read_file(std::filesystem::path(VIGILOR_TEST_DATA) / "golden" / name);
}

// `text` with the first `from` replaced by `to`; a missing `from` fails the test.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE lets the function run on, and replacing at npos would throw.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace vigilor::testing
