// Fuzzes the reader of ESI's killmail answer.
#include "core/lookup/api.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto mail = vigilor::parse_killmail(text)) vigilor::fuzz::check_is_json(text);
    return 0;
}
