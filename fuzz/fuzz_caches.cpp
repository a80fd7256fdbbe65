// Fuzzes the readers of the id-to-name caches (ship_map.dat and the ticker maps).
#include "core/store/store_files.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vigilor::fuzz::check_round_trip(text, vigilor::parse_ship_map, vigilor::ship_map_text);
    vigilor::fuzz::check_round_trip(text, vigilor::parse_ticker_map, vigilor::ticker_map_text);
    return 0;
}
