// Fuzzes the reader of ESI's list of factions.
#include "core/lookup/api.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (vigilor::parse_factions(text)) vigilor::fuzz::check_is_json(text);
    return 0;
}
