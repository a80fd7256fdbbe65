// The frame's core steps on a 2,000-pilot board over a 100,000-pilot store, a tenth of whose
// pilots belong to corporations with standings: standings propagation, then the rebuild and
// sort of the rows; and prepare_frame as a whole, in an idle frame and in one that took a change.
#include <benchmark/benchmark.h>

#include <string>

#include "core/board/board.hpp"
#include "core/board/frame.hpp"

namespace vigilor {
namespace {

class DropJobs : public JobRunner {
public:
    void submit(std::function<void()>) override {}
};

ThreatBoard make_board() {
    ThreatBoard board;
    for (int i = 0; i < 100000; ++i) {
        Pilot p = new_pilot("Store Pilot " + std::to_string(i));
        p.corp_name = "Corp " + std::to_string(i % 1000);
        p.alliance_name = "Alliance " + std::to_string(i % 300);
        p.corp_id = static_cast<uint64_t>(98000000 + i % 1000);
        if (i % 4 != 0) p.kills = static_cast<uint64_t>(i % 977);
        if (i % 3 != 0) p.danger_ratio = static_cast<uint8_t>(i % 101);
        std::string name = p.name;
        board.store.emplace(std::move(name), make_handle(std::move(p)));
    }
    for (int c = 0; c < 100; ++c) board.standings.corporations["Corp " + std::to_string(c)] = {StandingLevel::Bad, Visibility::Visible};
    for (int a = 0; a < 10; ++a) board.standings.alliances["Alliance " + std::to_string(a)] = {StandingLevel::DarkBlue, Visibility::Visible};
    board.store_index.follow(board.store);

    std::string text;
    for (int i = 0; i < 2000; ++i) text += "Store Pilot " + std::to_string(i * 37 % 100000) + "\n";
    LookupServices services{nullptr, std::make_shared<DropJobs>(), {}};
    if (!handle_paste(board, text, services)) std::abort();
    propagate_standings(board);  // the first frame's pass over the whole store
    return board;
}

// A frame with unchanged standings: propagation over the dispatched pilots, rows rebuilt and sorted.
void BM_Frame(benchmark::State& state) {
    ThreatBoard board = make_board();
    board.sort_key = static_cast<uint8_t>(state.range(0));
    board.sort_direction = 1;
    for (auto _ : state) {
        propagate_standings(board);
        rebuild_display_list(board);
        benchmark::DoNotOptimize(board.display_list.data());
    }
}
BENCHMARK(BM_Frame)->ArgName("sort_key")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The frame's values as the program works them out: with argument 0 nothing changed since the
// last frame (an idle window), with 1 a pilot changed (the flag the lookups set).
void BM_PrepareFrame(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    ThreatBoard board = make_board();
    const LookupServices services{nullptr, std::make_shared<DropJobs>(), {}};
    prepare_frame(board, services);
    for (auto _ : state) {
        if (changing) board.pilots_changed->store(true);
        prepare_frame(board, services);
        benchmark::DoNotOptimize(board.table_rows.data());
    }
}
BENCHMARK(BM_PrepareFrame)->ArgName("changing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Propagation(benchmark::State& state) {
    ThreatBoard board = make_board();
    for (auto _ : state) propagate_standings(board);
}
BENCHMARK(BM_Propagation)->Unit(benchmark::kMillisecond);

void BM_RebuildAndSortByName(benchmark::State& state) {
    ThreatBoard board = make_board();
    for (auto _ : state) {
        rebuild_display_list(board);
        benchmark::DoNotOptimize(board.display_list.data());
    }
}
BENCHMARK(BM_RebuildAndSortByName)->Unit(benchmark::kMillisecond);

// A frame right after a standings change: the pass over the whole store.
void BM_FrameAfterStandingsChange(benchmark::State& state) {
    ThreatBoard board = make_board();
    int flip = 0;
    for (auto _ : state) {
        board.standings.corporations["Corp 500"].level = (++flip % 2) ? StandingLevel::Bad : StandingLevel::Neutral;
        propagate_standings(board);
        rebuild_display_list(board);
        benchmark::DoNotOptimize(board.display_list.data());
    }
}
BENCHMARK(BM_FrameAfterStandingsChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vigilor
