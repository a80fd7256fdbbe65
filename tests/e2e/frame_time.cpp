// A timed run, not a unit test: the frame time of the real board_update while the lookups of
// a 200-pilot paste run in the background against the stand-in (20 ms latency, TLS), and the
// time from the paste until the last pilot is drawn synchronised.
// Frames run headless (no window, no GL) with the program's own fonts, one every 16 ms, with
// the program's own lookup stack: job pool, request scheduler with its default limits, curl,
// killmails kept for the run.
// Usage: e2e_frame_time [PILOTS] [LATENCY_MS]
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "core/board/board.hpp"
#include "core/lookup/dispatch.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "gui/app.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/scheduler.hpp"
#include "platform/shell/fonts.hpp"
#include "server.hpp"

using namespace vigilor;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool all_synchronised(const ThreatBoard& board) {
    for (const auto& [name, handle] : board.board)
        if (!handle->read()->syncd) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t pilots = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    standin::Options options;
    options.latency_ms = argc > 2 ? std::atoi(argv[2]) : 20;
    auto started = standin::Standin::start(options, standin::generate_dataset(pilots));
    if (!started) {
        std::fprintf(stderr, "stand-in: %s\n", started.error().c_str());
        return 1;
    }
    auto& stand_in = *started.value();
    const auto dir = std::filesystem::temp_directory_path() / ("e2e-frame-time-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string ca = (dir / "ca.pem").string();
    std::ofstream(ca) << stand_in.ca_pem();

    LookupServices services;
    services.jobs = std::make_shared<JobPool>();
    services.endpoints = Endpoints{stand_in.esi_base(), stand_in.zkill_base(), "vigilor frame-time run"};
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    curl.ca_file = ca;
    services.http = std::make_shared<ScheduledHttpClient>(std::make_shared<CurlHttpClient>(curl), services.endpoints);
    services.killmails = std::make_shared<KillmailCache>();

    auto board = open_board(dir);
    if (!board) {
        std::fprintf(stderr, "open_board: %s\n", board.error().c_str());
        return 1;
    }
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1100.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    ViewContext view;
    view.fonts = load_fonts();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

    std::string text;
    char name[32];
    for (std::size_t i = 1; i <= pilots; ++i) {
        std::snprintf(name, sizeof name, "Pilot %05zu\n", i);
        text += name;
    }
    auto frame = [&] {
        const auto t = Clock::now();
        ImGui::NewFrame();
        board_update(*board, view, services);
        ImGui::Render();
        return ms(Clock::now() - t);
    };
    frame();  // the first frame builds the table's state

    const auto t0 = Clock::now();
    if (!handle_paste(*board, text, services)) {
        std::fprintf(stderr, "the paste was rejected\n");
        return 1;
    }
    std::vector<double> frames;
    double synced_s = -1;
    while (ms(Clock::now() - t0) < 300000) {
        frames.push_back(frame());
        if (all_synchronised(*board)) {
            synced_s = ms(Clock::now() - t0) / 1000.0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const auto pct = [&](double p) { return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))]; };
    const auto over = std::count_if(frames.begin(), frames.end(), [](double f) { return f > 50.0; });
    std::printf("pilots %zu latency %d ms: last pilot drawn synchronised after %.2f s\n", pilots, options.latency_ms,
                synced_s);
    std::printf("frames %zu: median %.2f ms, p99 %.2f ms, max %.2f ms, over 50 ms: %ld\n", frames.size(), pct(0.5),
                pct(0.99), sorted.back(), static_cast<long>(over));
    const auto& c = stand_in.counters();
    std::printf("stand-in requests: esi %llu zkill %llu\n", static_cast<unsigned long long>(c.esi.load()),
                static_cast<unsigned long long>(c.zkill.load()));
    std::fflush(stdout);
    std::filesystem::remove_all(dir);
    std::_Exit(synced_s >= 0 && over == 0 ? 0 : 1);  // lookups still running are not awaited
}
