// The star map: reading the embedded text, a breadth-first search over the whole map, a jump
// count across it, and an intel message read against it.
#include <benchmark/benchmark.h>

#include "core/intel/report.hpp"
#include "core/intel/star_map.hpp"
#include "core/view/map_layout.hpp"
#include "platform/map_data/embedded_map.hpp"
#include "star_map_scene.hpp"

namespace vigilor {
namespace {

void BM_ParseMap(benchmark::State& state) {
    for (auto _ : state) {
        auto map = StarMap::parse(embedded_star_map());
        if (!map) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_ParseMap)->Unit(benchmark::kMillisecond);

// Jita reaches the whole main cluster: 5,175 systems.
void BM_JumpsFromWholeMap(benchmark::State& state) {
    const SystemId jita = star_map().find("Jita")->id;
    for (auto _ : state) {
        auto reached = star_map().jumps_from(jita, -1);
        if (reached.size() != 5175) state.SkipWithError("wrong reach");
        benchmark::DoNotOptimize(reached);
    }
}
BENCHMARK(BM_JumpsFromWholeMap)->Unit(benchmark::kMicrosecond);

void BM_JumpsWithinFive(benchmark::State& state) {
    const SystemId origin = star_map().find("1DQ1-A")->id;
    for (auto _ : state) benchmark::DoNotOptimize(star_map().jumps_from(origin, 5));
}
BENCHMARK(BM_JumpsWithinFive)->Unit(benchmark::kMicrosecond);

void BM_JumpsAcross(benchmark::State& state) {
    const SystemId a = star_map().find("Jita")->id;
    const SystemId b = star_map().find("1DQ1-A")->id;
    for (auto _ : state) benchmark::DoNotOptimize(star_map().jumps(a, b));
}
BENCHMARK(BM_JumpsAcross)->Unit(benchmark::kMicrosecond);

void BM_ReadReport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(read_reports("D-W7F0  Arden Voss  Kel Marrow  on JP4 gate", star_map()));
}
BENCHMARK(BM_ReadReport)->Unit(benchmark::kMicrosecond);

// The map window's layout of that neighbourhood, labels about 0.6 lines a character.
void BM_LayoutLargestNeighbourhood(benchmark::State& state) {
    const SystemId centre = most_crowded_system();
    const LabelWidth width = [](std::string_view name) { return 0.6f * static_cast<float>(name.size()); };
    std::size_t systems = 0;
    for (auto _ : state) {
        const MapLayout layout = lay_out_map(star_map(), centre, 10, width);
        systems = layout.nodes.size();
        benchmark::DoNotOptimize(layout.nodes.data());
    }
    state.SetLabel(std::string(star_map().find(centre)->name));
    state.counters["systems"] = static_cast<double>(systems);
}
BENCHMARK(BM_LayoutLargestNeighbourhood)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vigilor
