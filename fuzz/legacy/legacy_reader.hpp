#pragma once
// The store files' former JSON tokenizer (the same calls as json::Reader), for the fuzzers'
// agreement check.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_pull.hpp"

namespace vigilor::fuzz {

class LegacyReader {
public:
    static constexpr int MAX_DEPTH = 256;

    explicit LegacyReader(std::string_view text) : text_(text) {}

    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

    // The next value's first byte ('{', '[', '"', 't', 'f', 'n', '-' or a digit), or 0 at the
    // end of the text or after a failure.
    char peek();

    // Opens an object; then `next_member` returns true with the next key, or false at the
    // closing brace (or on failure). The key stays valid until the next call on the reader.
    bool begin_object();
    bool next_member(std::string_view& key);

    // Opens an array; then `next_element` returns true while another element follows.
    bool begin_array();
    bool next_element();

    // Consumes `null` when it is the next value and returns true; false otherwise (no failure).
    bool null_here();

    std::optional<uint64_t> u64();  // digits only, within range
    std::optional<bool> boolean();
    std::optional<std::string> string();
    void skip_value();

    // After the top-level value: only white space may follow. Returns !failed().
    bool finish();

private:
    void skip_ws();
    bool expect(char c);
    bool read_string_into(std::string& out);  // at the opening quote
    bool scan_number(bool& plain_unsigned);
    bool skip_any();

    std::string_view text_;
    size_t pos_ = 0;
    bool failed_ = false;
    int depth_ = 0;
    // Per open container: whether a member or element has been read yet.
    std::vector<bool> started_;
    std::string key_;
};

}  // namespace vigilor::fuzz
