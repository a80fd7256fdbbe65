// Fuzzes paste recognition against a small store: whatever is pasted, an accepted paste
// names only pilots of the store, under their own names, and the store only grows.
#include <string_view>

#include "core/records/diagnostics.hpp"
#include "core/paste/recognise.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vigilor;
    set_diagnostic_sink([](std::string_view) {});  // "failed match on ..." lines
    PilotMap store;
    for (const char* name : {"Vex", "Sable O'Dwyer", "Aurelianus Thorncastle-Vandermeer III"})
        store.emplace(name, make_handle(new_pilot(name)));
    StoreIndex index;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t before = store.size();
    const auto board = recognise_paste(text, store, index);
    fuzz::check(store.size() >= before);
    if (board) {
        for (const auto& [name, pilot] : *board) {
            const auto it = store.find(name);
            fuzz::check(it != store.end() && it->second == pilot);
            fuzz::check(pilot->read()->name == name);
        }
    }
    return 0;
}
