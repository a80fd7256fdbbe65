// Recognition of a 2,000-line Local list and of a chat text with 500 links against a store
// of 100,000 pilots, through the board's store index and through the plain ordered map.
#include <benchmark/benchmark.h>

#include <string>

#include "core/paste/recognise.hpp"

namespace vigilor {
namespace {

std::string pilot_name(int i) { return "Store Pilot " + std::to_string(i); }

PilotMap big_store() {
    PilotMap store;
    for (int i = 0; i < 100000; ++i) store.emplace(pilot_name(i), make_handle(new_pilot(pilot_name(i))));
    return store;
}

std::string local_list() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += pilot_name(i * 37 % 100000) + "\r\n";
    return text;
}

std::string chat_text() {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "[ 2024.01.02 10:00:00 ] Speaker > look <url=showinfo:1377//" + std::to_string(90000000 + i) +
                ">" + pilot_name(i * 181 % 100000) + "</url> in <url=showinfo:5//30000142>Jita</url>\n";
    return text;
}

void run(benchmark::State& state, const std::string& text, size_t expected, bool indexed) {
    PilotMap store = big_store();
    StoreIndex index;
    index.follow(store);
    for (auto _ : state) {
        auto out = indexed ? recognise_paste(text, store, index) : recognise_paste(text, store);
        if (!out || out->size() != expected) state.SkipWithError("not accepted");
        benchmark::DoNotOptimize(out);
    }
}

// Every name already known: the usual case for a Local list.
void BM_LocalListKnown(benchmark::State& state) { run(state, local_list(), 2000, state.range(0) != 0); }
BENCHMARK(BM_LocalListKnown)->ArgName("indexed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ChatLinks(benchmark::State& state) { run(state, chat_text(), 500, state.range(0) != 0); }
BENCHMARK(BM_ChatLinks)->ArgName("indexed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Every name new: 2,000 pilots created and filed in the store and the index.
void BM_LocalListNew(benchmark::State& state) {
    const PilotMap base = big_store();
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "New Pilot " + std::to_string(i) + "\n";
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<PilotMap>(base);
        auto index = std::make_unique<StoreIndex>();
        index->follow(*store);
        state.ResumeTiming();
        auto out = recognise_paste(text, *store, *index);
        if (!out || out->size() != 2000) state.SkipWithError("not accepted");
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        out.reset();
        index.reset();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LocalListNew)->Unit(benchmark::kMillisecond);

// The board's first paste indexes the whole store once.
void BM_IndexWholeStore(benchmark::State& state) {
    const PilotMap store = big_store();
    for (auto _ : state) {
        StoreIndex index;
        index.follow(store);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_IndexWholeStore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vigilor
