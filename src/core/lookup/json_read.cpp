/*
 * Parses JSON text into a tree and reads typed values out of it. parse_strict runs nlohmann's SAX
 * parser over the text with StrictDom as its handler, which puts each value into the innermost
 * container still open on its stack. A handler that returns false ends the parse. The accessors
 * then give the exact C++ type or nothing, so callers test for a result instead of catching
 * exceptions.
 */
#include "core/lookup/json_read.hpp"

#include <limits>
#include <vector>

namespace vigilor::json {
namespace {

// Builds the DOM like nlohmann's own SAX DOM parser, but refuses a key given twice in any object.
class StrictDom : public nlohmann::json_sax<Value> {
public:
    // Deeper nesting is refused: no answer or file of ours comes near it, and a tree of
    // millions of nested arrays would exhaust memory long before the text ends.
    static constexpr size_t MAX_DEPTH = 256;

    explicit StrictDom(Value& root) : root_(root) {}

    bool null() override { return put(Value(nullptr)); }
    bool boolean(bool v) override { return put(Value(v)); }
    bool number_integer(number_integer_t v) override { return put(Value(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Value(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(Value(v)); }
    bool string(string_t& v) override { return put(Value(std::move(v))); }
    // JSON text has no binary values; only nlohmann's binary formats produce this event.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        if (too_deep()) return false;
        Value* v = place(Value(nlohmann::json::value_t::object));
        stack_.push_back(Frame{v, {}});
        return true;
    }
    bool key(string_t& k) override {
        Frame& f = stack_.back();
        // Checked before the value arrives, because place uses operator[], which would silently
        // overwrite the earlier value.
        if (f.node->contains(k)) {
            error_ = "duplicate key \"" + k + "\"";
            return false;
        }
        // Kept in the object's own frame until its value comes, so keys of nested objects cannot
        // disturb it.
        f.pending_key = std::move(k);
        return true;
    }
    bool end_object() override { stack_.pop_back(); return true; }
    bool start_array(std::size_t) override {
        if (too_deep()) return false;
        Value* v = place(Value(nlohmann::json::value_t::array));
        stack_.push_back(Frame{v, {}});
        return true;
    }
    bool end_array() override { stack_.pop_back(); return true; }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    struct Frame {
        // Points into the tree under root_. It stays valid while the frame is open, since a parent
        // array gets no new element until its child has closed.
        Value* node;
        std::string pending_key;
    };

    bool too_deep() {
        // With 255 containers open one more is accepted as the 256th; the next start is refused.
        if (stack_.size() < MAX_DEPTH) return false;
        error_ = "nesting too deep";
        return true;
    }

    bool put(Value v) { place(std::move(v)); return true; }

    Value* place(Value v) {
        // No open container means this is the top-level value, which replaces the caller's root.
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = stack_.back();
        if (f.node->is_array()) {
            f.node->push_back(std::move(v));
            return &f.node->back();
        }
        Value& slot = (*f.node)[f.pending_key];
        slot = std::move(v);
        return &slot;
    }

    Value& root_;
    std::vector<Frame> stack_;
    std::string error_;
};

}  // namespace

Result<Value, std::string> parse_strict(std::string_view text) {
    Value root;
    StrictDom dom(root);
    bool ok = false;
    try {
        // The final true demands the end of the input after the value, so "1 2" is refused.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &dom,
                                       nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& ex) {
        // An exception during the parse, such as a failed allocation, becomes an error result too.
        return Err{std::string(ex.what())};
    }
    if (!ok) return Err{dom.error().empty() ? std::string("invalid JSON") : dom.error()};
    return root;
}

std::optional<uint64_t> as_u64(const Value& v) {
    // The parser gives the unsigned kind to integers written without a sign, so -1 and 1.0 both
    // yield nothing.
    if (!v.is_number_unsigned()) return std::nullopt;
    return v.get<uint64_t>();
}

std::optional<uint16_t> as_u16(const Value& v) {
    auto n = as_u64(v);
    // Compared before the cast, which would turn 65536 into 0.
    if (!n || *n > std::numeric_limits<uint16_t>::max()) return std::nullopt;
    return static_cast<uint16_t>(*n);
}

std::optional<uint8_t> as_u8(const Value& v) {
    auto n = as_u64(v);
    if (!n || *n > std::numeric_limits<uint8_t>::max()) return std::nullopt;
    return static_cast<uint8_t>(*n);
}

std::optional<int64_t> as_i64(const Value& v) {
    // is_number_integer is true for unsigned values as well; the second test leaves the signed
    // ones, which always fit.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto n = v.get<uint64_t>();
        // 9223372036854775808 is one past the largest int64_t and yields nothing.
        if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(n);
    }
    return std::nullopt;
}

std::optional<double> as_f64(const Value& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

std::optional<bool> as_bool(const Value& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

std::optional<std::string> as_string(const Value& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

const Value* member(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    // The pointer leads into the object itself, so it must not outlive it.
    return it == object.end() ? nullptr : &*it;
}

const Value* present(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    return (v && !v->is_null()) ? v : nullptr;
}

}  // namespace vigilor::json
