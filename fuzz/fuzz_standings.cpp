// Fuzzes the reader of "standings.json".
#include "core/store/store_files.hpp"
#include "fuzz_common.hpp"

namespace {
// Gives check_round_trip the == it needs. Two values are equal when their pilots, corporations and
// alliances match; nothing else in Standings is compared.
struct Comparable {
    vigilor::Standings s;
    bool operator==(const Comparable& o) const {
        return s.pilots == o.s.pilots && s.corporations == o.s.corporations && s.alliances == o.s.alliances;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vigilor::fuzz::check_round_trip(
        text,
        [](std::string_view t) -> std::optional<Comparable> {
            // A refused text becomes nullopt, which ends the check early without counting as a
            // failure.
            auto s = vigilor::parse_standings(t);
            if (!s) return std::nullopt;
            return Comparable{std::move(*s)};
        },
        [](const Comparable& c) { return vigilor::standings_text(c.s); });
    return 0;
}
