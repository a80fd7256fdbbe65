#include "core/store/json_pull.hpp"

#include <algorithm>

#include <simdjson.h>

namespace vigilor::json {

namespace od = simdjson::ondemand;
static_assert(Reader::PADDING == simdjson::SIMDJSON_PADDING);

namespace {

// The buffer whose content PaddedScope vouches for on this thread.
thread_local std::string_view padded_text;

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole JSON number (any size or exponent), then nothing but white space. simdjson's own
// number parsing stops at 64-bit integers and finite doubles; a skipped value is only checked.
bool is_number_token(std::string_view t) {
    size_t i = 0;
    const size_t n = t.size();
    auto digits = [&] {
        const size_t from = i;
        while (i < n && is_digit(t[i])) ++i;
        return i > from;
    };
    if (i < n && t[i] == '-') ++i;
    if (i < n && t[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < n && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    while (i < n && is_ws(t[i])) ++i;
    return i == n;
}

// The characters of a string token (`"...` up to the next structural character) between its
// quotes when it holds no escape: simdjson's first pass has already checked its UTF-8 and
// that it holds no control character. Empty optional when it must be unescaped (or is broken).
std::optional<std::string_view> plain_string(std::string_view token) {
    size_t end = token.size();
    while (end > 0 && is_ws(token[end - 1])) --end;
    if (end < 2 || token[0] != '"' || token[end - 1] != '"') return std::nullopt;
    const std::string_view inner = token.substr(1, end - 2);
    if (inner.find('\\') != std::string_view::npos) return std::nullopt;
    return inner;
}

// The key of a field whose value starts at `value`: between the key's opening quote at `key`
// and the closing quote found back from the value over white space and the colon; none when
// it holds an escape.
std::optional<std::string_view> plain_key(const char* key, const char* value) {
    const char* p = value;
    while (p > key && is_ws(p[-1])) --p;
    if (p == key || p[-1] != ':') return std::nullopt;
    --p;
    while (p > key && is_ws(p[-1])) --p;
    if (p == key || p[-1] != '"') return std::nullopt;
    const std::string_view inner(key, static_cast<size_t>(p - 1 - key));
    if (inner.find('\\') != std::string_view::npos) return std::nullopt;
    return inner;
}

}  // namespace

struct Reader::State {
    struct Frame {
        bool object = false;
        bool started = false;  // a member or element has been handed out
        od::object_iterator field, fields_end;
        od::array_iterator element, elements_end;
    };

    std::string_view text;
    simdjson::padded_string copy;  // only for text without padding of its own
    od::parser parser;
    od::document doc;
    std::vector<Frame> frames;
    od::value value;           // the next value inside a container
    bool pending = true;       // a value waits to be read: the document, then `value`
    bool at_root = true;       // that value is the document itself
    // A top-level value that is not an object or array is read as the one element of an
    // array around the text, so that it is checked (and followed) exactly like an element.
    bool wrapped = false;

    // Open containers allowed, counting the array around a top-level scalar.
    size_t depth_limit() const { return static_cast<size_t>(MAX_DEPTH) + (wrapped ? 1 : 0); }

    // Calls `f` with the value that waits to be read (the document or a contained value).
    template <class F>
    auto with_value(F f) {
        return at_root ? f(doc) : f(value);
    }
};

Reader::Reader(std::string_view text) : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.text = text;
    const char* end = text.data() + text.size();
    const bool padded = !padded_text.empty() && text.data() >= padded_text.data() &&
                        end == padded_text.data() + padded_text.size();
    const size_t first = text.find_first_not_of(" \t\n\r");
    s.wrapped = first != std::string_view::npos && text[first] != '{' && text[first] != '[';
    simdjson::error_code error;
    if (padded && !s.wrapped) {
        error = s.parser.iterate(text.data(), text.size(), text.size() + PADDING).get(s.doc);
    } else {
        if (s.wrapped) {
            std::string around;
            around.reserve(text.size() + 2);
            around.append(1, '[').append(text).append(1, ']');
            s.copy = simdjson::padded_string(around);
        } else {
            s.copy = simdjson::padded_string(text);
        }
        error = s.parser.iterate(s.copy).get(s.doc);
    }
    if (error) {
        failed_ = true;
    } else if (s.wrapped && !(begin_array() && next_element())) {
        fail();
    }
}

Reader::~Reader() = default;

char Reader::peek() {
    if (failed_ || !s_->pending) return 0;
    std::string_view token;
    if (s_->at_root) {
        if (s_->doc.raw_json_token().get(token)) return 0;
    } else {
        token = s_->value.raw_json_token();
    }
    return token.empty() ? 0 : token[0];
}

bool Reader::begin_object() {
    State& s = *s_;
    if (failed_ || !s.pending || s.frames.size() >= s.depth_limit()) return fail(), false;
    od::object object;
    if (s.with_value([&](auto& v) { return v.get_object().get(object); })) return fail(), false;
    State::Frame frame;
    frame.object = true;
    if (object.begin().get(frame.field) || object.end().get(frame.fields_end)) return fail(), false;
    s.frames.push_back(frame);
    s.pending = false;
    s.at_root = false;
    return true;
}

bool Reader::next_member(std::string_view& key) {
    State& s = *s_;
    if (failed_ || s.pending || s.frames.empty() || !s.frames.back().object) return fail(), false;
    State::Frame& frame = s.frames.back();
    if (frame.started) ++frame.field;
    frame.started = true;
    if (!(frame.field != frame.fields_end)) {
        s.frames.pop_back();
        return false;
    }
    od::field field;
    if ((*frame.field).get(field)) return fail(), false;
    s.value = field.value();
    // Most keys hold no escape and are read in place; the others are unescaped by simdjson.
    const auto plain = plain_key(reinterpret_cast<const char*>(field.key().raw()), s.value.raw_json_token().data());
    if (plain) {
        key = *plain;
    } else if (field.unescaped_key().get(key)) {
        return fail(), false;
    }
    s.pending = true;
    return true;
}

bool Reader::begin_array() {
    State& s = *s_;
    if (failed_ || !s.pending || s.frames.size() >= s.depth_limit()) return fail(), false;
    od::array array;
    if (s.with_value([&](auto& v) { return v.get_array().get(array); })) return fail(), false;
    State::Frame frame;
    if (array.begin().get(frame.element) || array.end().get(frame.elements_end)) return fail(), false;
    s.frames.push_back(frame);
    s.pending = false;
    s.at_root = false;
    return true;
}

bool Reader::next_element() {
    State& s = *s_;
    if (failed_ || s.pending || s.frames.empty() || s.frames.back().object) return fail(), false;
    State::Frame& frame = s.frames.back();
    if (frame.started) ++frame.element;
    frame.started = true;
    if (!(frame.element != frame.elements_end)) {
        s.frames.pop_back();
        return false;
    }
    if ((*frame.element).get(s.value)) return fail(), false;
    s.pending = true;
    return true;
}

bool Reader::null_here() {
    if (peek() != 'n') return false;
    bool is_null = false;
    if (s_->with_value([&](auto& v) { return v.is_null().get(is_null); }) || !is_null) return fail(), false;
    s_->pending = false;
    return true;
}

std::optional<uint64_t> Reader::u64() {
    uint64_t n = 0;
    // simdjson takes a leading '-' or a fraction as another type; digits only are left here.
    if (!is_digit(peek()) || s_->with_value([&](auto& v) { return v.get_uint64().get(n); })) {
        return fail(), std::nullopt;
    }
    s_->pending = false;
    return n;
}

std::optional<double> Reader::f64() {
    double d = 0;
    const char c = peek();
    if ((c != '-' && !is_digit(c)) || s_->with_value([&](auto& v) { return v.get_double().get(d); })) {
        return fail(), std::nullopt;
    }
    s_->pending = false;
    return d;
}

std::optional<bool> Reader::boolean() {
    bool b = false;
    if (failed_ || !s_->pending || s_->with_value([&](auto& v) { return v.get_bool().get(b); })) {
        return fail(), std::nullopt;
    }
    s_->pending = false;
    return b;
}

std::optional<std::string> Reader::string() {
    State& s = *s_;
    if (peek() != '"') return fail(), std::nullopt;
    // A string without escapes is taken from the text; simdjson only steps over it (its
    // iterator must not be left to skip a string, which it could take for a key).
    if (!s.at_root) {
        if (const auto plain = plain_string(s.value.raw_json_token())) {
            if (s.value.get_raw_json_string().error()) return fail(), std::nullopt;
            s.pending = false;
            return std::string(*plain);
        }
    }
    std::string_view view;
    if (s.with_value([&](auto& v) { return v.get_string().get(view); })) return fail(), std::nullopt;
    s.pending = false;
    return std::string(view);
}

void Reader::skip_value() { skip_any(); }

// Reads the next value whole, so that everything in it is checked as strictly as a value that
// is read: no key twice in any object, depth, strings, numbers.
bool Reader::skip_any() {
    const char c = peek();
    switch (c) {
        case '{': {
            if (!begin_object()) return false;
            std::vector<std::string> keys;
            std::string_view key;
            while (next_member(key)) {
                keys.emplace_back(key);
                if (!skip_any()) return false;
            }
            if (failed_) return false;
            std::sort(keys.begin(), keys.end());
            if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return fail(), false;
            return true;
        }
        case '[':
            if (!begin_array()) return false;
            while (next_element()) {
                if (!skip_any()) return false;
            }
            return !failed_;
        case '"': return string().has_value();
        case 't':
        case 'f': return boolean().has_value();
        case 'n': return null_here();
        default: {
            // A number is checked here and left to the container's iterator to step over.
            State& s = *s_;
            if (c != '-' && !is_digit(c)) return fail(), false;
            if (s.at_root) return fail(), false;  // a top-level value is an object or array here
            const std::string_view token = s.value.raw_json_token();
            if (!is_number_token(token)) return fail(), false;
            s.pending = false;
            return true;
        }
    }
}

bool Reader::finish() {
    State& s = *s_;
    if (failed_) return false;
    if (s.wrapped) {
        // The array around a top-level scalar must end right after it.
        if (s.pending || s.frames.size() != 1 || next_element()) return fail(), false;
    }
    if (failed_ || s.pending || !s.frames.empty()) return fail(), false;
    // Past the top-level value the document has no location left, unless more follows.
    if (!s.doc.current_location().error()) fail();
    return !failed_;
}

PaddedScope::PaddedScope(std::string_view text) : previous_(padded_text) { padded_text = text; }
PaddedScope::~PaddedScope() { padded_text = previous_; }

// Length of the well-formed UTF-8 sequence starting at s[0] (a byte >= 0x80), or 0.
// Overlong forms, surrogates and code points above U+10FFFF are ill-formed.
size_t utf8_sequence_length(const unsigned char* s, size_t avail) {
    auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < avail && s[i] >= lo && s[i] <= hi;
    };
    const unsigned char b = s[0];
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (b == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (b == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (b == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

bool KeyTracker::mark_unknown(std::string_view key) {
    if (std::find(unknown_.begin(), unknown_.end(), key) != unknown_.end()) return false;
    unknown_.emplace_back(key);
    return true;
}

int find_key(std::string_view key, const std::string_view* names, int count, int hint) {
    if (hint >= 0 && hint < count && names[hint] == key) return hint;
    for (int i = 0; i < count; ++i) {
        if (names[i] == key) return i;
    }
    return -1;
}

}  // namespace vigilor::json
