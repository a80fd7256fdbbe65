// Fuzzes the reader of ESI's names answer (category, id and name of many ids at once).
#include "core/lookup/universe_names.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto names = vigilor::parse_universe_names(text)) vigilor::fuzz::check_is_json(text);
    return 0;
}
