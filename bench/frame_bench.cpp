// CPU time of one whole frame without a window or GPU: the frame's values (standings
// propagation, the row rebuild and sort, the strip, the table's rows; only after a change), the
// table's survey, the toolbar and the table, and ImGui's Render. A tenth of
// the 2,000-pilot board carries zKillboard's labels and a tenth arrived with the last paste.
// And the longest frame while the 100,000-pilot store is saved now and then, the save
// written on the frame thread (as it once was) or handed to the background.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/board/autosave.hpp"
#include "core/board/board.hpp"
#include "core/board/frame.hpp"
#include "core/store/store_files.hpp"
#include "gui/table.hpp"
#include "gui/view.hpp"
#include "star_map_scene.hpp"

namespace vigilor {
namespace {

// Prefix and number; built by appending (GCC 12 warns falsely on "literal" + std::string).
std::string numbered(const char* prefix, long n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

Pilot sample_pilot(int i) {
    Pilot p;
    p.name = numbered("Pilot ", i);
    p.eve_id = 90000000u + static_cast<uint64_t>(i);
    p.corp_id = 98000000u + static_cast<uint64_t>(i % 500);
    p.corp_name = numbered("Corporation ", i % 500);
    p.corp_ticker = numbered("C", i % 500);
    p.alliance_id = 99000000u + static_cast<uint64_t>(i % 50);
    p.alliance_name = numbered("Alliance ", i % 50);
    p.alliance_ticker = numbered("A", i % 50);
    p.syncd = i % 3 != 0;
    p.is_cyno = i % 17 == 0;
    p.kills = static_cast<uint64_t>(i * 7 % 5000);
    p.losses = static_cast<uint64_t>(i * 3 % 900);
    p.danger_ratio = static_cast<uint8_t>(i % 101);
    p.last_seen = Timestamp::now();
    p.gang_size = static_cast<uint64_t>(i % 12);
    p.gang_ratio = static_cast<uint8_t>(i % 100);
    p.recent_ships = {{587, "Rifter"}, {24690, "Hurricane"}};
    p.sec_status = static_cast<double>(i % 151) / 10.0 - 10.0;
    if (i % 10 == 5) {  // a tenth carry zKillboard's labels
        p.fc = LevelLabel{"medium", 52};
        p.ganker_count = static_cast<uint64_t>(10 + i % 40);
        if (i % 20 == 5) p.cyno = CynoLabel{3, 2, 1, 0};
        p.ships_90_days = std::vector<RecentShip>{{587, "Rifter", 9}, {24690, "Hurricane", 3}};
    }
    return p;
}

struct Scene {
    ThreatBoard board;
    ViewContext view;
    Scene() {
        for (int i = 0; i < 100000; ++i) {
            Pilot p = sample_pilot(i);
            std::string name = p.name;
            auto handle = make_handle(std::move(p));
            if (i < 2000) board.board[name] = handle;
            board.store[std::move(name)] = std::move(handle);
        }
        // A tenth of the board ignored through a personal standing; some corporations rated.
        int n = 0;
        for (auto& [name, handle] : board.board)
            if (n++ % 10 == 0) set_ignored(board.standings, StandingKind::Personal, *handle->write(), true);
        for (int c = 0; c < 500; c += 7)
            board.standings.corporations["Corporation " + std::to_string(c)] = {StandingLevel::Bad, Visibility::Visible};
        // A tenth of the board arrived with the latest paste; a few pilots left.
        board.arrivals.compared = true;
        n = 0;
        for (auto& [name, handle] : board.board)
            if (n++ % 10 == 3) board.arrivals.arrived.insert(handle.get());
        for (auto it = board.store.rbegin(); board.arrivals.departed.size() < 20; ++it)
            board.arrivals.departed.push_back(it->second);
        board.pilots_changed->store(true);
        board.sort_key = 1;
    }
};

// An ImGui context with no window: display size, frame time and the default font atlas.
ImGuiIO& start_headless_context() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(720.0f, 400.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    return io;
}

// With argument 1 every frame takes a change, as while the lookups write pilots; with 0 nothing
// changes, as in an idle window.
void BM_Frame(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    ImGuiIO& io = start_headless_context();
    Scene scene;
    ThreatBoard& board = scene.board;
    const LookupServices services;
    for (auto _ : state) {
        if (changing) board.pilots_changed->store(true);
        prepare_frame(board, services);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        const TableSurvey survey = survey_table(board, scene.view);
        draw_toolbar(board, scene.view);
        draw_table(board, scene.view, survey);
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    state.counters["hidden"] = static_cast<double>(board.hidden_count);
    ImGui::DestroyContext();
}
BENCHMARK(BM_Frame)->ArgName("changing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One frame as the program draws it, without the window; with `map`, the map window too.
void draw_frame(ThreatBoard& board, const ViewContext& view, const ImGuiIO& io, bool map = false) {
    static const LookupServices services;
    prepare_frame(board, services);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
    const TableSurvey survey = survey_table(board, view);
    draw_toolbar(board, view);
    draw_table(board, view, survey);
    ImGui::End();
    if (map) draw_map_window(board, view);
    ImGui::Render();
}

// Frames drawn while the store of 100,000 pilots and the caches are saved every 40th frame:
// with argument 0 the save is written inside the frame, as the frame thread once did; with 1
// the frame takes the snapshot and the background writes it. "longest_ms" is the longest
// frame; "saves" how many saves were started.
void BM_FrameWhileSaving(benchmark::State& state) {
    const bool background = state.range(0) != 0;
    ImGuiIO& io = start_headless_context();
    Scene scene;
    ThreatBoard& board = scene.board;
    std::string pattern = (std::filesystem::temp_directory_path() / "vigilor-frame-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no scratch directory");
        return;
    }
    board.data_dir = pattern;
    draw_frame(board, scene.view, io);  // the first frame sorts the whole board
    double longest = 0.0;
    long frames = 0;
    long saves = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (frames++ % 40 == 0) {
            ++saves;
            if (background) {
                save_pilots_and_caches(board);
            } else {
                benchmark::DoNotOptimize(save_pilots(board.data_dir, board.store).ok());
                benchmark::DoNotOptimize(save_corporations(board.data_dir, *board.corporation_cache).ok());
                benchmark::DoNotOptimize(save_alliances(board.data_dir, *board.alliance_cache).ok());
                benchmark::DoNotOptimize(save_ships(board.data_dir, *board.ship_cache).ok());
            }
        }
        draw_frame(board, scene.view, io);
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    wait_for_saves(board);  // after the timed loop
    std::filesystem::remove_all(board.data_dir);
    state.counters["longest_ms"] = longest;
    state.counters["saves"] = static_cast<double>(saves);
    ImGui::DestroyContext();
}
BENCHMARK(BM_FrameWhileSaving)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// The table alone, to tell its share from the store-wide propagation and the sort.
void BM_TableOnly(benchmark::State& state) {
    start_headless_context();
    Scene scene;
    prepare_frame(scene.board, LookupServices{});
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::Begin("main");
        draw_table(scene.board, scene.view, survey_table(scene.board, scene.view));
        ImGui::End();
        ImGui::Render();
    }
    ImGui::DestroyContext();
}
BENCHMARK(BM_TableOnly)->Unit(benchmark::kMillisecond);

// An idle frame with the map window open (argument 1) or closed (0) on the largest
// neighbourhood within ten jumps, forty of its systems reported in the last quarter of an hour,
// in a 1280 x 900 window. The layout is worked out in the first frame, before the timing.
void BM_FrameWithMap(benchmark::State& state) {
    ImGuiIO& io = start_headless_context();
    io.DisplaySize = ImVec2(1280.0f, 900.0f);
    Scene scene;
    ThreatBoard& board = scene.board;
    board.intel.map = std::shared_ptr<const StarMap>(&star_map(), [](const StarMap*) {});
    board.configuration.watch_intel = true;
    board.configuration.show_map = state.range(0) != 0;
    board.configuration.map_jumps = 10;
    const SystemId centre = most_crowded_system();
    const auto now = GameClock::now();
    ChatMessage here;
    here.channel_name = "Local";
    here.listener = "Mark Ashford";
    here.author = "EVE System";
    here.text = "Channel changed to Local : " + star_map().find(centre)->name;
    here.time = now;
    here.local = true;
    std::vector<ChatMessage> messages{here};
    std::size_t n = 0;
    for (const SystemJumps& s : star_map().jumps_from(centre, 10)) {
        if (n++ % 8 != 0 || messages.size() > 40) continue;
        ChatMessage report = here;
        report.channel_name = "delve.intel";
        report.local = false;
        report.author = "Scout";
        report.text = star_map().find(s.system)->name + (n % 3 == 0 ? " clr" : " +2");
        report.time = now - std::chrono::seconds(static_cast<long>(n));
        messages.push_back(report);
    }
    board.intel.watch.take(messages, star_map(), {}, now);
    for (int i = 0; i < 3; ++i) draw_frame(board, scene.view, io, true);  // the sort and the layout
    for (auto _ : state) {
        draw_frame(board, scene.view, io, true);
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    state.counters["systems"] = static_cast<double>(star_map().jumps_from(centre, 10).size());
    state.counters["layouts"] = static_cast<double>(board.map_view.layouts.computed());
    ImGui::DestroyContext();
}
BENCHMARK(BM_FrameWithMap)->ArgName("open")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vigilor
