// Fuzzes the reader of "threat.conf".
#include "core/store/configuration_file.hpp"
#include "fuzz_common.hpp"

// An accepted configuration must also be JSON to the library, since check_round_trip judges the
// raw text before printing it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vigilor::fuzz::check_round_trip(text, vigilor::parse_configuration, vigilor::configuration_text);
    return 0;
}
