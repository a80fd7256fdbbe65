// Fuzzes the reader of "pilots.json".
#include "core/store_files.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vigilor::fuzz::check_round_trip(
        text, [](std::string_view t) { return vigilor::parse_pilots(t); }, vigilor::pilots_text);
    return 0;
}
