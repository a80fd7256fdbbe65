// Fuzzes the reader of "pilots.json": the quick reader, cut into pieces at every element, reads
// only what the pull reader reads, and the same pilots.
#include <vector>

#include "core/store/pilot_read.hpp"
#include "core/store/store_files.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    namespace pr = vigilor::pilot_read;
    for (const size_t piece : {size_t{0}, pr::PIECE}) {
        std::vector<vigilor::Pilot> quick, pulled;
        const auto into = [](std::vector<vigilor::Pilot>& out) {
            return [&out](vigilor::Pilot&& p) { out.push_back(std::move(p)); };
        };
        if (pr::read_quick(text, into(quick), [](size_t) {}, piece)) {
            vigilor::fuzz::check(pr::read_pull(text, into(pulled)));
            vigilor::fuzz::check(quick == pulled);
        }
    }
    vigilor::fuzz::check_round_trip(
        text, [](std::string_view t) { return vigilor::parse_pilots(t); }, vigilor::pilots_text);
    return 0;
}
