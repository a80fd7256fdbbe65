// Fuzzes the reader of zKillboard's kill and loss lists, with and without the whole killmail
// embedded in each entry (the seeds hold both forms).
#include "core/lookup/api.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto refs = vigilor::parse_kill_references(text)) {
        vigilor::fuzz::check_is_json(text);
        // Whatever the list said, only a killmail hash may go on to an address.
        for (const auto& ref : *refs) (void)vigilor::is_killmail_hash(ref.zkb.hash);
    }
    return 0;
}
