// Fuzzes the reader of zKillboard's statistics answer.
#include "core/lookup/api.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto stats = vigilor::parse_stat_response(text)) {
        vigilor::fuzz::check_is_json(text);
        vigilor::fuzz::check(!stats->info.allianceID || *stats->info.allianceID != 0);  // 0 reads as none
    }
    return 0;
}
