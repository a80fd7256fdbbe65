#pragma once
// The fuzzers' agreement check between json::Reader (on simdjson) and the former tokenizer:
// the same walk over a text, with calls of every kind (wrong kinds and skips included, chosen
// from the text's hash), must end in the same verdict, and an accepted text must give the
// same keys and values in the same order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_pull.hpp"
#include "fuzz_common.hpp"
#include "legacy/legacy_reader.hpp"

namespace vigilor::fuzz {

struct Choices {
    uint64_t x;
    unsigned next() { return static_cast<unsigned>((x ^= x << 13, x ^= x >> 7, x ^= x << 17) >> 32); }
};

template <class R>
void walk(R& r, std::string& log, Choices& choose) {
    const char c = r.peek();
    log += c;
    const unsigned k = choose.next();
    if (k % 7 == 0) {
        r.skip_value();
        log += 'S';
        return;
    }
    std::string_view key;
    switch (c) {
        case '{':
            if (!r.begin_object()) return;
            while (r.next_member(key)) {
                log.append(key).push_back(':');
                walk(r, log, choose);
                if (r.failed()) return;
            }
            log += '}';
            return;
        case '[':
            if (!r.begin_array()) return;
            while (r.next_element()) {
                walk(r, log, choose);
                if (r.failed()) return;
            }
            log += ']';
            return;
        case 'n':
            log += r.null_here() ? "N" : "n?";
            return;
        default:
            break;
    }
    switch (k % 4) {  // scalars, and wrong kinds for anything
        case 0: {
            const auto n = r.u64();
            log += n ? std::to_string(*n) : "u?";
            return;
        }
        case 1: {
            const auto b = r.boolean();
            log += b ? (*b ? "T" : "F") : "b?";
            return;
        }
        case 2: {
            const auto s = r.string();
            log += s ? '"' + *s + '"' : "s?";
            return;
        }
        default:
            log += r.null_here() ? "N" : "-";
            r.skip_value();
            return;
    }
}

template <class R>
bool walk_all(std::string_view text, std::string& log) {
    R r(text);
    Choices choose{0x9E3779B97F4A7C15ull ^ (text.size() * 0x100000001B3ull)};
    walk(r, log, choose);
    return r.finish();
}

inline void check_readers_agree(std::string_view text) {
    std::string new_log, old_log;
    const bool new_ok = walk_all<json::Reader>(text, new_log);
    const bool old_ok = walk_all<LegacyReader>(text, old_log);
    check(new_ok == old_ok);
    if (new_ok) check(new_log == old_log);
}

}  // namespace vigilor::fuzz
