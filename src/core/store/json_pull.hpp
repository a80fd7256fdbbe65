#pragma once
// A strict pull reader over JSON text, for the store files and "threat.conf", on top of
// simdjson's On Demand parser (which validates UTF-8, structure, strings and numbers as they
// are reached).
//
// The caller walks the text in document order and asks for the kind of value it expects;
// anything else (a wrong kind, a number with a sign, fraction or exponent where an unsigned
// integer is wanted, invalid UTF-8, a lone surrogate escape, nesting deeper than MAX_DEPTH,
// trailing content) puts the reader into a failed state. Once failed, every call returns a
// neutral value and nothing more is consumed, so readers check `failed()` at convenient points
// instead of after every call. Values are read straight into records: no document tree.
//
// Duplicate keys: `skip_value` rejects them inside skipped objects; readers of known keys keep
// their own record of which keys they have seen (see KeyTracker).
//
// simdjson reads up to PADDING bytes past the end of the text. Text from `read_whole_file`
// has them (see PaddedScope); any other text is copied once into a padded buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vigilor::json {

class Reader {
public:
    static constexpr int MAX_DEPTH = 256;
    static constexpr size_t PADDING = 64;  // simdjson's SIMDJSON_PADDING

    explicit Reader(std::string_view text);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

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
    std::optional<double> f64();    // any JSON number that is a finite double
    std::optional<bool> boolean();
    std::optional<std::string> string();
    void skip_value();

    // After the top-level value: only white space may follow. Returns !failed().
    bool finish();

private:
    struct State;  // simdjson's parser, document and the open containers' iterators
    bool skip_any();

    std::unique_ptr<State> s_;
    bool failed_ = false;
};

// While it lives, tells the readers made on this thread that `text` (the whole content of a
// buffer) may be read up to Reader::PADDING bytes past its end, so they need no copy of it.
class PaddedScope {
public:
    explicit PaddedScope(std::string_view text);
    ~PaddedScope();
    PaddedScope(const PaddedScope&) = delete;
    PaddedScope& operator=(const PaddedScope&) = delete;

private:
    std::string_view previous_;
};

// Which of up to 64 known keys an object has shown, plus any unknown keys, so that a key given
// twice is caught. Unknown keys are rare and kept in a short list.
class KeyTracker {
public:
    // Marks known key `index`; false when it was seen before.
    bool mark(unsigned index) {
        const uint64_t bit = uint64_t{1} << index;
        if (seen_ & bit) return false;
        seen_ |= bit;
        return true;
    }
    // Records an unknown key; false when it was seen before.
    bool mark_unknown(std::string_view key);
    bool has_all(uint64_t required) const { return (seen_ & required) == required; }

private:
    uint64_t seen_ = 0;
    std::vector<std::string> unknown_;
};

// Index of `key` in `names`, trying `hint` first (files usually hold keys in their written
// order); -1 when absent.
int find_key(std::string_view key, const std::string_view* names, int count, int hint);

// Length of the well-formed UTF-8 sequence at s[0] (a byte >= 0x80), or 0 when ill-formed
// (overlong forms, surrogates, code points above U+10FFFF, truncation).
size_t utf8_sequence_length(const unsigned char* s, size_t avail);

}  // namespace vigilor::json
