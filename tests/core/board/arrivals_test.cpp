// Arrivals and departures between pastes, a paste of a Local one of the player's characters
// entered, and the arrivals-first order of the rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../intel/chat_fixture.hpp"
#include "core/board/board.hpp"
#include "core/view/cells.hpp"
#include "core/view/toolbar_model.hpp"
#include "support/held_jobs.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

using testing::HeldJobs;

class NoNetwork : public HttpClient {
public:
    Result<HttpResponse, HttpError> send(const HttpRequest&) override {
        return Err{HttpError{HttpError::Kind::Request, "unreachable"}};
    }
};

struct Fixture {
    std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
    LookupServices lookup{std::make_shared<NoNetwork>(), jobs, Endpoints{"http://esi.invalid", "http://zkill.invalid", "t"}};
    ThreatBoard board;
    ~Fixture() { jobs->jobs.clear(); }

    bool paste(std::string_view text) {
        ::testing::internal::CaptureStdout();
        const bool accepted = handle_paste(board, text, lookup);
        ::testing::internal::GetCapturedStdout();
        return accepted;
    }
    std::vector<std::string> arrived() const {
        std::vector<std::string> out;
        for (const auto& [name, pilot] : board.board)
            if (has_arrived(board.arrivals, pilot)) out.push_back(name);
        return out;
    }
    std::vector<std::string> departed() const {
        std::vector<std::string> out;
        for (const PilotHandle& p : board.arrivals.departed) out.push_back(p->read()->name);
        return out;
    }
    std::vector<std::string> counts() const {
        const auto c = arrival_counts(board.arrivals);
        if (!c) return {};
        return {(*c)[0].text, (*c)[1].text};
    }
};

using Names = std::vector<std::string>;

TEST(Arrivals, ThreePastesAClearAndAChatLink) {
    Fixture f;
    ASSERT_TRUE(f.paste("Alpha\nBravo\nCharlie"));
    EXPECT_EQ(f.arrived(), Names{});  // the first paste of a run marks nobody
    EXPECT_EQ(f.departed(), Names{});
    EXPECT_EQ(f.counts(), Names{});

    ASSERT_TRUE(f.paste("Bravo\nCharlie\nDelta\nEcho"));
    EXPECT_EQ(f.arrived(), (Names{"Delta", "Echo"}));
    EXPECT_EQ(f.departed(), Names{"Alpha"});
    EXPECT_EQ(f.counts(), (Names{"\u25B2 2 arrived", "\u25BC 1 left"}));

    // A rejected paste changes nothing.
    EXPECT_FALSE(f.paste("not a name."));
    EXPECT_EQ(f.arrived(), (Names{"Delta", "Echo"}));

    // Clear empties the table and its counts, but the next paste is still compared with the
    // board of the paste before the Clear.
    clear_board(f.board);
    EXPECT_EQ(f.counts(), Names{});
    ASSERT_TRUE(f.paste("Charlie\nEcho\nFoxtrot"));
    EXPECT_EQ(f.arrived(), Names{"Foxtrot"});
    EXPECT_EQ(f.departed(), (Names{"Bravo", "Delta"}));

    // A chat line with links is compared like a list; a system link names nobody.
    ASSERT_TRUE(f.paste("[01:46:33] Echo > look <url=showinfo:1377//901>Echo</url> "
                        "<url=showinfo:1378//902>Golf</url> in <url=showinfo:5//30000142>Jita</url>"));
    EXPECT_EQ(f.arrived(), Names{"Golf"});
    EXPECT_EQ(f.departed(), (Names{"Charlie", "Foxtrot"}));

    // Pasting the same board again: nobody came, nobody left, and the counts say so.
    ASSERT_TRUE(f.paste("<url=showinfo:1377//901>Echo</url><url=showinfo:1378//902>Golf</url>"));
    EXPECT_EQ(f.arrived(), Names{});
    EXPECT_EQ(f.counts(), (Names{"\u25B2 0 arrived", "\u25BC 0 left"}));
}

TEST(Arrivals, DeparturesListNamesInTheirDangerColour) {
    Fixture f;
    ASSERT_TRUE(f.paste("Alpha\nBravo\nCharlie"));
    f.board.store.at("Bravo")->write()->danger_ratio = 95;
    ASSERT_TRUE(f.paste("Charlie"));
    const auto lines = departure_lines(f.board.arrivals);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (ToolbarLabel{"\tAlpha\t", colours::light_grey}));
    EXPECT_EQ(lines[1], (ToolbarLabel{"\tBravo\t", colours::red}));
}

// A pasted Local holds the player's own character: the paste is a new Local (compared with
// nothing, its alert about everyone in it) only when a character of the player's in it moved
// since its last paste. Another character's jump changes nothing for it.
TEST(Arrivals, APasteIsANewLocalOnlyWhenItsOwnCharacterMoved) {
    Fixture f;
    f.board.intel.map = std::shared_ptr<const StarMap>(&game_map(), [](const StarMap*) {});
    const auto take = [&](const ChatMessage& line) { take_intel(f.board, {line}, f.lookup, CHAT_T0 + 1h); };
    take(local_line("Mark Ashford", 1, "1DQ1-A", 0s, true));
    take(local_line("Kel Marrow", 2, "Jita", 0s, true));
    const std::string local = "Mark Ashford\nArden Voss\nTess Ora";
    ASSERT_TRUE(f.paste(local));
    ASSERT_TRUE(f.paste(local + "\nNew One"));
    EXPECT_EQ(f.arrived(), Names{"New One"});
    f.board.pending_alert.reset();

    // The alt jumps: the main's unchanged Local is compared as before; nobody came.
    take(local_line("Kel Marrow", 2, at_jumps("Jita", 1), 10s));
    ASSERT_TRUE(f.paste(local + "\nNew One"));
    EXPECT_TRUE(f.board.arrivals.compared);
    EXPECT_EQ(f.arrived(), Names{});
    EXPECT_FALSE(f.board.pending_alert);

    // The main jumps: its Local is a new Local, titled with its system.
    const std::string next = at_jumps("1DQ1-A", 1);
    take(local_line("Mark Ashford", 1, next, 20s));
    ASSERT_TRUE(f.paste("Mark Ashford\nBravo\nCharlie"));
    EXPECT_FALSE(f.board.arrivals.compared);
    ASSERT_TRUE(f.board.pending_alert);
    EXPECT_EQ(f.board.pending_alert->in_system, next);
    EXPECT_EQ(f.board.pending_alert->arrived.size(), 3u);
    ASSERT_TRUE(f.paste("Mark Ashford\nBravo"));  // the paste after it compares again
    EXPECT_TRUE(f.board.arrivals.compared);

    // None of the player's characters in it: arrivals as ever, whoever moved.
    take(local_line("Mark Ashford", 1, "1DQ1-A", 30s));
    f.board.pending_alert.reset();
    ASSERT_TRUE(f.paste("Bravo\nDelta"));
    EXPECT_TRUE(f.board.arrivals.compared);
    EXPECT_EQ(f.arrived(), Names{"Delta"});
    EXPECT_FALSE(f.board.pending_alert->in_system);
    // Several: new when one of them moved since its own last paste, titled with its system.
    take(local_line("Kel Marrow", 2, "1DQ1-A", 40s));
    ASSERT_TRUE(f.paste("Mark Ashford\nKel Marrow\nBravo"));
    EXPECT_FALSE(f.board.arrivals.compared);
    EXPECT_EQ(f.board.pending_alert->in_system, "1DQ1-A");
    ASSERT_TRUE(f.paste("Mark Ashford\nKel Marrow\nBravo"));
    EXPECT_TRUE(f.board.arrivals.compared);

    // Into wormhole space: the next paste is a new Local there too.
    for (const char* wormhole : {"J123456", "Thera"}) {
        take(local_line("Mark Ashford", 1, wormhole, 50s));
        ASSERT_TRUE(f.paste("Mark Ashford\nBravo"));
        EXPECT_FALSE(f.board.arrivals.compared) << wormhole;
        ASSERT_TRUE(f.board.pending_alert) << wormhole;
        EXPECT_EQ(f.board.pending_alert->in_system, wormhole);
    }
}

std::vector<std::string> rows(const ThreatBoard& board) {
    std::vector<std::string> out;
    for (const PilotHandle& p : board.display_list) out.push_back(p->read()->name);
    return out;
}

TEST(Arrivals, ArrivalsFirstKeepsEachPartInTheChosenOrder) {
    Fixture f;
    ASSERT_TRUE(f.paste("Alpha\nBravo\nCharlie"));
    ASSERT_TRUE(f.paste("Alpha\nBravo\nCharlie\nDelta\nAaron"));
    for (const auto& [name, danger] : std::vector<std::pair<std::string, uint8_t>>{
             {"Alpha", 10}, {"Bravo", 90}, {"Charlie", 50}, {"Delta", 70}, {"Aaron", 20}})
        f.board.store.at(name)->write()->danger_ratio = danger;
    f.board.sort_key = 1;  // by Eff, descending
    f.board.sort_direction = 1;
    rebuild_display_list(f.board);
    EXPECT_EQ(rows(f.board), (Names{"Bravo", "Delta", "Charlie", "Aaron", "Alpha"}));

    f.board.configuration.arrivals_first = true;  // acts from the next rebuild on
    rebuild_display_list(f.board);
    EXPECT_EQ(rows(f.board), (Names{"Delta", "Aaron", "Bravo", "Charlie", "Alpha"}));

    f.board.sort_key = 0;  // by name, ascending
    f.board.sort_direction = 0;
    rebuild_display_list(f.board);
    EXPECT_EQ(rows(f.board), (Names{"Aaron", "Delta", "Alpha", "Bravo", "Charlie"}));

    f.board.configuration.arrivals_first = false;
    rebuild_display_list(f.board);
    EXPECT_EQ(rows(f.board), (Names{"Aaron", "Alpha", "Bravo", "Charlie", "Delta"}));
}

}  // namespace
}  // namespace vigilor
