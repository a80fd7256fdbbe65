/*
 * Drives a threat board through its life without a window or a network: opening from a directory,
 * accepting pasted names, spreading standings onto pilot records, and saving. Tests that touch
 * files get their own scratch directory, and saves started by save_all must be waited for before
 * their results are looked at. Pastes go through a service bundle whose network fails every
 * request and whose job runner holds the jobs, so a lookup proceeds only when a test calls the
 * held job itself. The last test runs two equal boards side by side and compares their standings
 * after every step.
 */
#include "core/board/autosave.hpp"
#include "core/board/board.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/scratch_dir.hpp"
#include "core/store/store_files.hpp"
#include "core/store/configuration_file.hpp"
#include "support/held_jobs.hpp"

namespace vigilor {
namespace {

using vigilor::testing::ScratchDir;

using vigilor::testing::HeldJobs;  // keeps the jobs instead of running them

// Answers every request with a transport error, keeping what was asked.
class DeadNetwork : public HttpClient {
public:
    // The request is recorded before the error is returned, so a test can check what a lookup
    // asked for even though no lookup here ever gets an answer.
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
        requests.push_back(request);
        return Err{HttpError{HttpError::Kind::Request, "unreachable"}};
    }
    std::vector<HttpRequest> requests;
};

// The derived types are kept beside the lookup services so that tests can read the recorded
// requests and held jobs. Both must be declared before lookup, whose initialiser copies the two
// pointers.
struct Services {
    std::shared_ptr<DeadNetwork> http = std::make_shared<DeadNetwork>();
    std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
    LookupServices lookup{http, jobs, Endpoints{"http://esi.invalid", "http://zkill.invalid", "test"}};
    ~Services() { jobs->jobs.clear(); }  // held jobs hold the services: break the cycle
};

// Whatever handle_paste prints is captured and dropped, which keeps the test output readable. The
// result is only whether the paste was accepted; its effects are read from the board and the held
// jobs.
bool paste(ThreatBoard& board, std::string_view text, const Services& services) {
    ::testing::internal::CaptureStdout();
    bool accepted = handle_paste(board, text, services.lookup);
    ::testing::internal::GetCapturedStdout();
    return accepted;
}

TEST(Board, ClampDimension) {
    // Fractions are cut off, not rounded: 65534.99 stays 65534. Values below zero and NaN give 0,
    // and values above the range give 65535. Those cases have to be settled before any cast,
    // because converting a float that does not fit into uint16_t is undefined behaviour.
    const std::vector<std::pair<float, uint16_t>> cases = {
        {1000.7f, 1000}, {300.2f, 300}, {0.9f, 0}, {-5.0f, 0}, {-0.5f, 0}, {70000.0f, 65535},
        {65535.0f, 65535}, {65534.99f, 65534}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 65535}, {-std::numeric_limits<float>::infinity(), 0}};
    for (auto [points, stored] : cases) EXPECT_EQ(clamp_dimension(points), stored) << points;
}

TEST(Board, ExitStoresTheContentSizeAndWritesSixFiles) {
    ScratchDir dir;
    ThreatBoard board;
    board.data_dir = dir.path();
    board.content_size = {1000.7f, 300.2f};
    // No wait_for_saves follows: the files are read straight after the call, so board_exit must
    // have finished its writes when it returns.
    board_exit(board);
    auto config = load_configuration(dir.path());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->width, 1000);
    EXPECT_EQ(config->height, 300);
    // The whole listing is compared, so a temporary file left behind by a save would fail here as
    // much as a missing one.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"alliance_map.dat", "corporation_map.dat",
                                                       "pilots.json", "ship_map.dat", "standings.json",
                                                       "threat.conf"}));
}

TEST(Board, ExitWithoutContentSizeKeepsTheStoredSize) {
    ScratchDir dir;
    ThreatBoard board;
    board.data_dir = dir.path();
    // The content size is left unset, as when the program ends before a frame has measured it; the
    // exit must not overwrite 812 with a clamped zero.
    board.configuration.width = 812;
    board_exit(board);
    EXPECT_EQ(load_configuration(dir.path())->width, 812);
}

TEST(Board, SaveAllAttemptsEveryFile) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "pilots.json");  // this one cannot be replaced
    ThreatBoard board;
    board.data_dir = dir.path();
    save_all(board);
    wait_for_saves(board);
    // Five of the six files: pilots.json is left out because a directory stands in its place. One
    // failing file must not stop the others from being written.
    for (const char* name : {"threat.conf", "standings.json", "corporation_map.dat", "alliance_map.dat",
                             "ship_map.dat"})
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / name)) << name;

    board.data_dir = dir / "missing" / "deeper";
    ::testing::internal::CaptureStdout();
    save_all(board);  // nothing can be written: every file is still attempted
    wait_for_saves(board);
    // Failures are kept by file name, so the pilots.json failure from the first round is not
    // counted twice: six files give six entries.
    EXPECT_EQ(board.save_failures.size(), 6u);
    ::testing::internal::GetCapturedStdout();
}

TEST(Board, OpenReadsWhatExitWrote) {
    ScratchDir dir;
    ThreatBoard board;
    board.data_dir = dir.path();
    Pilot pilot = new_pilot("Alpha One");
    pilot.corp_name = "Corp";
    board.store.emplace("Alpha One", make_handle(pilot));
    board.standings.corporations["Corp"] = {StandingLevel::Bad, Visibility::Visible};
    board.corporation_cache->write()->emplace(5, TickerName{"C", "Corp"});
    board.alliance_cache->write()->emplace(6, TickerName{"A", "All"});
    board.ship_cache->write()->emplace(587, "Rifter");
    board.configuration.multi_threaded = false;
    board_exit(board);

    auto opened = open_board(dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->data_dir, dir.path());
    EXPECT_EQ(opened->configuration, board.configuration);
    // The record comes back exactly as it was built, without the Bad standing of its corporation:
    // neither the exit nor the opening applies standings to pilots. That is left to
    // propagate_standings.
    EXPECT_EQ(opened->store.at("Alpha One")->snapshot(), pilot);
    EXPECT_EQ(opened->standings.corporations, board.standings.corporations);
    EXPECT_EQ(opened->corporation_cache->snapshot(), board.corporation_cache->snapshot());
    EXPECT_EQ(opened->alliance_cache->snapshot(), board.alliance_cache->snapshot());
    EXPECT_EQ(opened->ship_cache->snapshot(), board.ship_cache->snapshot());
    // The pasted names are not among the saved data, so an opened board starts empty with its
    // change flag down, even when the store holds pilots.
    EXPECT_TRUE(opened->board.empty());
    EXPECT_FALSE(opened->pilots_changed->load());
}

TEST(Board, OpenInAnEmptyDirectoryWritesDefaultsAndFailsWhenItCannot) {
    ScratchDir dir;
    auto opened = open_board(dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->configuration, default_configuration());
    EXPECT_TRUE(dir.exists("threat.conf"));
    EXPECT_TRUE(opened->store.empty());
    // Opening writes the default settings when there are none, so a directory that does not exist
    // makes it fail instead of returning a board that could not be saved.
    EXPECT_FALSE(open_board(dir / "no" / "such"));
}

TEST(Board, AcceptedPasteReplacesTheBoardAndStartsOneLookup) {
    Services services;
    ThreatBoard board;
    board.configuration.multi_threaded = false;
    // The names are given out of order on purpose, so that the sorted request body below shows the
    // lookup's order and not the order of the paste.
    ASSERT_TRUE(paste(board, "Charlie\nAlpha One\nBravo", services));
    EXPECT_EQ(board.board.size(), 3u);
    EXPECT_TRUE(board.pilots_changed->load());
    ASSERT_EQ(services.jobs->jobs.size(), 1u);

    // The job resolves the names in name order, with the three caches and the flag it was given.
    services.jobs->jobs[0]();
    ASSERT_FALSE(services.http->requests.empty());
    EXPECT_EQ(services.http->requests[0].body, R"(["Alpha One","Bravo","Charlie"])");

    // A refused paste leaves everything as it was: the three pilots stay on the board, no second
    // job is queued and the store gains no record.
    EXPECT_FALSE(paste(board, "not a name.", services));
    EXPECT_EQ(board.board.size(), 3u);
    EXPECT_EQ(services.jobs->jobs.size(), 1u);
    EXPECT_EQ(board.store.size(), 3u);
}

TEST(Board, LookupFollowsTheMultiThreadedSetting) {
    // The links carry the ids 901 and 902, so both pilots can be refreshed although the dead
    // network resolves no names.
    const std::string links = "<url=showinfo:1377//901>Alpha</url> <url=showinfo:1377//902>Bravo</url>";
    for (bool multi : {true, false}) {
        Services services;
        ThreatBoard board;
        board.configuration.multi_threaded = multi;
        ASSERT_TRUE(paste(board, links, services));
        ASSERT_EQ(services.jobs->jobs.size(), 1u);
        services.jobs->jobs[0]();
        // With it on each refresh is a further job; with it off they ran inside the first one.
        EXPECT_EQ(services.jobs->jobs.size(), multi ? 3u : 1u);
        // With the setting on, the two refresh jobs are queued but never run, so at most one
        // request was sent. With it off, both refreshes have already sent theirs.
        EXPECT_EQ(services.http->requests.size() > 1, !multi);
    }
}

TEST(Board, PasteOfSkippedLinksEmptiesTheBoard) {
    Services services;
    ThreatBoard board;
    ASSERT_TRUE(paste(board, "Alpha", services));
    // The link is not a pilot's, so it adds nobody, yet the paste is still accepted: it replaces
    // Alpha with an empty board and queues a job of its own.
    ASSERT_TRUE(paste(board, "<url=showinfo:5//30000142>Jita</url>", services));
    EXPECT_TRUE(board.board.empty());
    EXPECT_EQ(services.jobs->jobs.size(), 2u);
}

// A new paste shows its newcomers of every group: the strip's filter of the paste before goes.
TEST(Board, ANewPasteDropsTheStripFilter) {
    Services services;
    ThreatBoard board;
    ASSERT_TRUE(paste(board, "Alice\nBob", services));
    // The filter is set directly and no frame is prepared before the next paste, so it has to be
    // the paste that drops it, not the frame's own check that the group is still shown.
    board.strip_filter = StripFilter{StripKind::Corporation, 98000003};
    ASSERT_TRUE(paste(board, "Alice\nBob\nCarl", services));
    EXPECT_FALSE(board.strip_filter);
}

TEST(Board, CorporationStandingReachesPilotsOffTheBoard) {
    ThreatBoard board;
    Pilot away = new_pilot("Away");
    away.corp_name = "Red Corp";
    board.store.emplace("Away", make_handle(away));
    propagate_standings(board);
    // With no matching entry the standing stays unset, which is not the same as an empty list.
    EXPECT_FALSE(board.store.at("Away")->read()->standing);

    board.standings.corporations["Red Corp"] = {StandingLevel::Bad, Visibility::Visible};
    propagate_standings(board);
    EXPECT_EQ(board.store.at("Away")->read()->standing,
              (std::vector<StandingEntry>{{StandingKind::Corporation, StandingLevel::Bad, Visibility::Visible}}));
}

// A save that wrote "standings.json" but not "pilots.json": the personal entries of the
// standings file reach the records that lack them (or hold another); a pilot the file does not
// name keeps its own.
TEST(Board, PersonalStandingsOnFileReachThePilots) {
    ScratchDir dir;
    Pilot lacking = new_pilot("Lacking");
    Pilot older = new_pilot("Older");
    older.standing = {{{StandingKind::Personal, StandingLevel::DarkBlue, Visibility::Visible}}};
    Pilot unnamed = new_pilot("Unnamed");
    unnamed.standing = {{{StandingKind::Personal, StandingLevel::Bad, Visibility::Visible}}};
    PilotMap store;
    for (const Pilot& p : {lacking, older, unnamed}) store.emplace(p.name, make_handle(p));
    // The two files are written separately so that they disagree, which a save through the board
    // would not produce.
    ASSERT_TRUE(save_pilots(dir.path(), store));
    Standings standings;
    standings.pilots["Lacking"] = {StandingLevel::None, Visibility::Ignored};
    standings.pilots["Older"] = {StandingLevel::Terrible, Visibility::Visible};
    ASSERT_TRUE(save_standings(dir.path(), standings));

    auto opened = open_board(dir.path());
    ASSERT_TRUE(opened);
    ThreatBoard& board = opened.value();
    propagate_standings(board);
    // The record is read anew on each call, since the propagation between the checks rewrites it.
    auto personal = [&](const std::string& name) { return read_standings(*board.store.at(name)->read())[StandingKind::Personal]; };
    EXPECT_EQ(personal("Lacking"), (StandingValue{StandingLevel::None, Visibility::Ignored}));
    EXPECT_TRUE(is_hidden(*board.store.at("Lacking")->read(), false));
    EXPECT_EQ(personal("Older"), (StandingValue{StandingLevel::Terrible, Visibility::Visible}));
    EXPECT_EQ(personal("Unnamed"), (StandingValue{StandingLevel::Bad, Visibility::Visible}));

    // A personal entry changed in the standings themselves reaches the pilot at the next frame.
    board.standings.pilots["Unnamed"] = {StandingLevel::LightBlue, Visibility::Visible};
    propagate_standings(board);
    EXPECT_EQ(personal("Unnamed"), (StandingValue{StandingLevel::LightBlue, Visibility::Visible}));
}

// The board's propagation against a plain pass over the whole store every frame, through
// loads, pastes, refreshes writing names, menus and standings changes.
TEST(Board, PropagationShowsWhatAFullPassShows) {
    // Called once per board rather than copied, because a copied board would share its pilot
    // handles and each side's writes would show up in the other. The remainders mix the cases: P11
    // (i = 1) gets corporation C1 and no alliance, while P10 (i = 0) gets alliance A0, no
    // corporation and the hand-edited list.
    auto build = [] {
        ThreatBoard board;
        for (int i = 0; i < 40; ++i) {
            std::string name = "P";  // appended: GCC 12 warns falsely on "literal" + std::string
            name += std::to_string(10 + i);
            Pilot p = new_pilot(name);
            if (i % 3 != 0) p.corp_name = "C" + std::to_string(i % 4);
            if (i % 5 == 0) p.alliance_name = "A" + std::to_string(i % 2);
            if (i % 7 == 0)  // a hand-edited list: duplicate kinds, odd order
                p.standing = {{{StandingKind::Alliance, StandingLevel::Bad, Visibility::Visible},
                               {StandingKind::Corporation, StandingLevel::Neutral, Visibility::Ignored},
                               {StandingKind::Personal, StandingLevel::DarkBlue, Visibility::Visible},
                               {StandingKind::Corporation, StandingLevel::Terrible, Visibility::Visible}}};
            board.store.emplace(p.name, make_handle(p));
        }
        board.standings.corporations["C1"] = {StandingLevel::Bad, Visibility::Visible};
        board.standings.pilots["P16"] = {StandingLevel::Terrible, Visibility::Ignored};  // its record lacks it
        board.standings.pilots["P17"] = {StandingLevel::Bad, Visibility::Visible};       // its record differs
        return board;
    };
    // Both boards paste through the same services. The held jobs are never run here, so the steps
    // below are the only writers besides the propagation.
    Services services;
    ThreatBoard fast = build();
    ThreatBoard full = build();
    auto frame = [&] {
        propagate_standings(fast);
        // The reference side: every record is synchronised in every frame, whether or not anything
        // changed.
        for (const auto& entry : full.store) sync_pilot_standings(full.standings, *entry.second->write());
        ASSERT_EQ(fast.store.size(), full.store.size());
        for (const auto& [name, handle] : full.store)
            ASSERT_EQ(fast.store.at(name)->read()->standing, handle->read()->standing) << name;
    };
    // The step runs on each board in turn, so it must reach pilots through its argument. The
    // second frame has nothing new to apply and checks that the standings also hold in an idle
    // frame.
    auto both = [&](const std::function<void(ThreatBoard&)>& step) {
        step(fast);
        step(full);
        frame();
        frame();
    };
    frame();
    both([&](ThreatBoard& b) { ASSERT_TRUE(paste(b, "P10\nP11\nP12\nP13\nP14\nP15", services)); });
    both([](ThreatBoard& b) { b.store.at("P11")->write()->corp_name = "C1"; });     // a refresh
    // P12 had no alliance. The next step gives A0 a standing, which must reach P12 through the
    // name written here.
    both([](ThreatBoard& b) { b.store.at("P12")->write()->alliance_name = "A0"; });
    both([](ThreatBoard& b) { b.standings.alliances["A0"] = {StandingLevel::DarkBlue, Visibility::Visible}; });
    both([](ThreatBoard& b) { b.store.at("P13")->write()->corp_name = "C3"; });
    both([](ThreatBoard& b) { set_level(b.standings, StandingKind::Personal, *b.board.at("P14")->write(), StandingLevel::Bad); });
    // P13 took the name C3 two steps earlier, so this entry also concerns C3 pilots that are off
    // the board, such as P17.
    both([](ThreatBoard& b) { set_ignored(b.standings, StandingKind::Corporation, *b.board.at("P13")->write(), true); });
    both([&](ThreatBoard& b) { ASSERT_TRUE(paste(b, "P20\nP21", services)); });
    // P10 left the board with the paste just above, but a late refresh can still write its record;
    // the new name C1 must bring that corporation's Bad standing with it.
    both([](ThreatBoard& b) { b.store.at("P10")->write()->corp_name = "C1"; });     // an earlier paste's refresh
    // An existing entry changes in place: the number of entries stays the same, so the change can
    // only be noticed by its value.
    both([](ThreatBoard& b) { b.standings.corporations["C1"].visibility = Visibility::Ignored; });
    both([](ThreatBoard& b) { set_level(b.standings, StandingKind::Personal, *b.board.at("P21")->write(), StandingLevel::Neutral); });
    both([](ThreatBoard& b) { b.standings.pilots["P30"] = {StandingLevel::LightBlue, Visibility::Visible}; });  // off the board
}

}  // namespace
}  // namespace vigilor
