// The alert after a paste with arrivals: who is a threat, when it is due, what it says; and a
// text from the watched clipboard is recognised silently.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/view/arrival_alert.hpp"
#include "core/board/board.hpp"
#include "core/paste/clipboard_text.hpp"
#include "support/held_jobs.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

using testing::HeldJobs;

// Fails every request with the same error, so a test can start lookups without reaching a host.
// Affiliations the tests need are written by hand through Fixture::affiliate.
class NoNetwork : public HttpClient {
public:
    Result<HttpResponse, HttpError> send(const HttpRequest&) override {
        return Err{HttpError{HttpError::Kind::Request, "unreachable"}};
    }
};

// Gives each test its own board, with lookups whose jobs go into a HeldJobs the test can count.
// Nothing is shared between tests, so each one begins with a board that has seen no paste.
struct Fixture {
    std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
    LookupServices lookup{std::make_shared<NoNetwork>(), jobs, Endpoints{"http://esi.invalid", "http://zkill.invalid", "t"}};
    ThreatBoard board;
    // The destructor body runs before the members are destroyed, so the held jobs are dropped
    // while the board and the lookups still exist.
    ~Fixture() { jobs->jobs.clear(); }

    bool paste(std::string_view text, PasteSource source = PasteSource::Command) {
        return handle_paste(board, text, lookup, source);
    }
    // Returns the names in the order the alert holds them. No pending alert also gives an empty
    // list, so tests that care about the difference check pending_alert itself.
    std::vector<std::string> waiting() const {
        std::vector<std::string> out;
        if (board.pending_alert)
            for (const PilotHandle& p : board.pending_alert->arrived) out.push_back(p->read()->name);
        return out;
    }
    // Stands in for the answers of the lookups. The pilot must already be in the store, so paste
    // the name first. The id comes from the store's size and not from the name: calls made while
    // the store does not grow give the same id.
    void affiliate(const std::string& name, const char* corp, const char* ticker, const char* alliance,
                   const char* alliance_ticker, std::optional<uint8_t> danger = std::nullopt) {
        auto p = board.store.at(name)->write();
        p->eve_id = 1000 + board.store.size();
        p->corp_id = 1;
        p->corp_name = corp;
        p->corp_ticker = ticker;
        // A null alliance leaves the alliance fields as they were and alliance_ticker unused; it
        // does not remove an alliance set earlier.
        if (alliance) {
            p->alliance_id = 2;
            p->alliance_name = alliance;
            p->alliance_ticker = alliance_ticker;
        }
        // Written even when no ratio is given, so a call without one clears an earlier rating.
        p->danger_ratio = danger;
    }
};

using Names = std::vector<std::string>;

Pilot with_levels(StandingLevel personal, StandingLevel corp, StandingLevel alliance) {
    Pilot p = new_pilot("Alpha One");
    // The list has to exist before the loop pushes into it through the pointer. With three None
    // levels it stays present but empty, which is how the table's stranger is built.
    p.standing = std::vector<StandingEntry>{};
    const std::pair<StandingKind, StandingLevel> levels[] = {
        {StandingKind::Personal, personal}, {StandingKind::Corporation, corp}, {StandingKind::Alliance, alliance}};
    for (const auto& [kind, level] : levels)
        if (level != StandingLevel::None) p.standing->push_back({kind, level, Visibility::Visible});
    return p;
}

// The two modes are separate questions, not one a stricter form of the other. The last row shows
// it: a DarkBlue personal standing with a Bad alliance is a threat under Hostile, as one bad
// standing is enough, but not under NotBlue, as one blue standing is enough to be spared.
TEST(ArrivalAlert, ThreatsByTheStandingsThatApply) {
    using L = StandingLevel;
    struct Case {
        L personal, corp, alliance;
        bool hostile, not_blue;
    };
    const Case cases[] = {
        {L::None, L::None, L::None, false, true},          // a stranger
        {L::Terrible, L::None, L::None, true, true},       // personal
        {L::None, L::Bad, L::None, true, true},            // corporation
        {L::None, L::None, L::Terrible, true, true},       // alliance
        {L::Neutral, L::None, L::None, false, true},       // neutral is not blue
        {L::LightBlue, L::None, L::None, false, false},    // Good
        {L::None, L::None, L::DarkBlue, false, false},     // Excellent alliance
        {L::DarkBlue, L::None, L::Bad, true, false},       // blue pilot of a hostile alliance
    };
    for (const Case& c : cases) {
        const Pilot p = with_levels(c.personal, c.corp, c.alliance);
        // Prints the three levels as numbers, so a failed expectation can be matched to its row.
        const auto tag = ::testing::Message() << int(c.personal) << int(c.corp) << int(c.alliance);
        EXPECT_EQ(is_threat(p, AlertOn::Hostile), c.hostile) << tag;
        EXPECT_EQ(is_threat(p, AlertOn::NotBlue), c.not_blue) << tag;
        EXPECT_FALSE(is_threat(p, AlertOn::Off)) << tag;
    }
}

TEST(ArrivalAlert, WaitsForArrivalsOnlyAndNotAfterTheFirstPasteOrWhenOff) {
    Fixture f;
    ASSERT_TRUE(f.paste("Alpha One\nBravo Two"));
    EXPECT_FALSE(f.board.pending_alert);  // the first paste of a run marks nobody
    ASSERT_TRUE(f.paste("Alpha One\nBravo Two"));
    EXPECT_FALSE(f.board.pending_alert);  // nobody arrived
    ASSERT_TRUE(f.paste("Alpha One\nCharlie Three\nDelta Four"));
    EXPECT_EQ(f.waiting(), (Names{"Charlie Three", "Delta Four"}));
    // Copied now because the next paste updates the same alert, and the check below needs the
    // earlier value.
    const auto since = f.board.pending_alert->since;
    // A paste while it waits folds its arrivals in; those who left are dropped; the start stays.
    ASSERT_TRUE(f.paste("Alpha One\nCharlie Three\nEcho Five"));
    // Only Echo Five is new against the paste before. Charlie Three stays because it was already
    // waiting and is still listed; Delta Four was waiting too but is gone from the text.
    EXPECT_EQ(f.waiting(), (Names{"Charlie Three", "Echo Five"}));
    // The time limit counts from this start. If each paste moved it, frequent pastes could put the
    // alert off again and again.
    EXPECT_EQ(f.board.pending_alert->since, since);
    EXPECT_FALSE(f.paste("not a name!"));  // rejected: changes nothing
    EXPECT_EQ(f.waiting(), (Names{"Charlie Three", "Echo Five"}));

    // Clears the alert left from above, so that the last check sees only what the paste with
    // alerts off does.
    f.board.pending_alert.reset();
    f.board.configuration.alert_on = AlertOn::Off;
    ASSERT_TRUE(f.paste("Foxtrot Six"));
    EXPECT_FALSE(f.board.pending_alert);
}

TEST(ArrivalAlert, DueWhenEveryAffiliationIsInOrFiveSecondsLater) {
    // A made-up time, so the test neither sleeps nor depends on the real clock.
    const auto t0 = AlertClock::time_point{} + 100s;
    PendingAlert alert{{make_handle(new_pilot("Alpha One")), make_handle(new_pilot("Bravo Two"))}, t0, {}};
    int asked = 0;
    auto only_alpha = [&](const Pilot& p) { ++asked; return p.name == "Alpha One"; };
    // Bravo Two is not settled and 4.9 seconds is still inside the limit, so one settled pilot out
    // of two is not enough.
    EXPECT_FALSE(alert_due(alert, t0 + 4900ms, only_alpha));
    // The limit is inclusive: at exactly ALERT_WAIT the alert is due although Bravo Two is still
    // unsettled.
    EXPECT_TRUE(alert_due(alert, t0 + ALERT_WAIT, only_alpha));
    // With everyone settled there is no minimum wait; it is due at the very start.
    EXPECT_TRUE(alert_due(alert, t0, [](const Pilot&) { return true; }));
    EXPECT_GT(asked, 0);

    Pilot p = new_pilot("Alpha One");
    EXPECT_FALSE(affiliation_named(p));
    p.eve_id = 9;
    p.corp_id = 98;
    p.corp_name = "Corp";
    EXPECT_TRUE(affiliation_named(p));
    p.alliance_id = 99;
    EXPECT_FALSE(affiliation_named(p));  // the alliance's name still to come
    p.alliance_name = "Alliance";
    EXPECT_TRUE(affiliation_named(p));
}

// A stored pilot's corporation counts once ESI's answer of this run agrees with it; the due
// alert is taken once, with its message only when an arrival is a threat.
TEST(ArrivalAlert, TakenWhenEveryArrivalIsSettledByThisRunsAnswers) {
    Fixture f;
    ASSERT_TRUE(f.paste("Zulu Zero"));
    ASSERT_TRUE(f.paste("Zulu Zero\nAlpha One"));
    f.affiliate("Alpha One", "Reds", "RED", nullptr, nullptr, 50);
    f.board.standings.corporations["Reds"] = {StandingLevel::Bad, Visibility::Visible};
    const uint64_t id = f.board.store.at("Alpha One")->read()->eve_id;
    const Pilot alpha = f.board.store.at("Alpha One")->snapshot();
    const auto t0 = f.board.pending_alert->since;

    AffiliationMemory answers;
    // Captures the memory by reference, so answers remembered later count in the next call.
    const auto settled = [&answers](const Pilot& pilot) { return affiliation_settled(pilot, &answers); };
    EXPECT_TRUE(affiliation_settled(alpha, nullptr));    // no lookups to wait for
    EXPECT_FALSE(affiliation_settled(alpha, &answers));  // ESI has not answered yet
    // The answer's 7 differs from the corporation id 1 that affiliate stored, so the stored names
    // cannot be relied on yet.
    answers.remember(id, Affiliation{7, 0, 0});
    EXPECT_FALSE(affiliation_settled(alpha, &answers));  // moved: the new names are to come
    EXPECT_FALSE(take_due_alert(f.board.pending_alert, t0 + 1s, settled, f.board.standings, f.board.configuration));
    ASSERT_TRUE(f.board.pending_alert);

    // Replaces the earlier answer for the same id. Now 1 agrees with the stored 1, and the alert
    // is due after one second, well before the limit.
    answers.remember(id, Affiliation{1, 0, 0});
    const auto message =
        take_due_alert(f.board.pending_alert, t0 + 1s, settled, f.board.standings, f.board.configuration);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title, "1 hostile arrived");
    EXPECT_FALSE(f.board.pending_alert);
    EXPECT_FALSE(take_due_alert(f.board.pending_alert, t0 + 1s, settled, f.board.standings, f.board.configuration));

    // Due without a threat: dropped, and nothing to say.
    ASSERT_TRUE(f.paste("Zulu Zero\nAlpha One\nBravo Two"));
    ASSERT_TRUE(f.board.pending_alert);
    // Bravo Two has no answer, so it is the elapsed time that makes this due. It has no standing
    // either, so it is no hostile and there is no message.
    EXPECT_FALSE(take_due_alert(f.board.pending_alert, f.board.pending_alert->since + ALERT_WAIT, settled,
                                f.board.standings, f.board.configuration));
    EXPECT_FALSE(f.board.pending_alert);
}

TEST(ArrivalAlert, MessageNamesTheMostDangerousFiveWithTickers) {
    Fixture f;
    ASSERT_TRUE(f.paste("Zulu Zero"));
    const Names arrivals = {"Alpha One", "Bravo Two", "Charlie Three", "Delta Four", "Echo Five",
                            "Foxtrot Six", "Golf Seven", "Hotel Eight"};
    // Zulu Zero is repeated from the first paste, so just the eight names added below count as
    // arrivals.
    std::string local = "Zulu Zero";
    for (const auto& n : arrivals) local += "\n" + n;
    ASSERT_TRUE(f.paste(local));
    ASSERT_EQ(f.waiting().size(), arrivals.size());
    // Corporation standings: Bad on "Reds" (all but Golf Seven, Hotel Eight); Hotel Eight is blue.
    f.board.standings.corporations["Reds"] = {StandingLevel::Bad, Visibility::Visible};
    f.board.standings.alliances["Friends"] = {StandingLevel::DarkBlue, Visibility::Visible};
    f.affiliate("Alpha One", "Reds", "RED", "Red Alliance", "RDA", 40);
    f.affiliate("Bravo Two", "Reds", "RED", nullptr, nullptr, 95);
    f.affiliate("Charlie Three", "Reds", "RED", nullptr, nullptr);
    f.affiliate("Delta Four", "Reds", "RED", nullptr, nullptr, 0);
    f.affiliate("Echo Five", "Reds", "RED", nullptr, nullptr, 60);
    f.affiliate("Foxtrot Six", "Reds", "RED", nullptr, nullptr, 70);
    f.affiliate("Golf Seven", "Greys", "GRY", nullptr, nullptr, 99);
    // Hostile through its corporation and blue through its alliance, so it counts in the first
    // message below and not in the second.
    f.affiliate("Hotel Eight", "Reds", "RED", "Friends", "FRND", 80);

    // Seven of the eight are hostile; Golf Seven has no standing yet and is left out despite its
    // 99%. Five are listed by falling danger, with the alliance's ticker in place of the
    // corporation's where there is one. The other two, Delta Four at 0% and Charlie Three with no
    // rating, become "+2 more".
    const auto hostile = alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Hostile, false);
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->title, "7 hostiles arrived");
    EXPECT_EQ(hostile->body, "Bravo Two [RED] 95%\nHotel Eight [FRND] 80%\nFoxtrot Six [RED] 70%\n"
                             "Echo Five [RED] 60%\nAlpha One [RDA] 40%\n+2 more");
    const auto strangers = alert_message(*f.board.pending_alert, f.board.standings, AlertOn::NotBlue, false);
    ASSERT_TRUE(strangers);
    EXPECT_EQ(strangers->title, "7 non-blues arrived");  // all but Hotel Eight
    EXPECT_EQ(strangers->body.substr(0, strangers->body.find('\n')), "Golf Seven [GRY] 99%");

    // One hostile, hidden once its corporation is ignored; none with alerts off.
    f.board.standings.corporations["Reds"] = {StandingLevel::Bad, Visibility::Ignored};
    f.board.standings.corporations["Greys"] = {StandingLevel::Terrible, Visibility::Visible};
    // The standings are read at the call, so the changes above apply to arrivals already waiting.
    // Ignoring Reds removes its seven pilots, and Golf Seven is now hostile through Greys.
    const auto one = alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Hostile, false);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (AlertMessage{"1 hostile arrived", "Golf Seven [GRY] 99%"}));
    // The last argument set to true counts ignored standings as well: seven from Reds and one from
    // Greys.
    EXPECT_EQ(alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Hostile, true)->title,
              "8 hostiles arrived");
    EXPECT_FALSE(alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Off, false));
    f.board.standings.corporations.clear();
    EXPECT_FALSE(alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Hostile, false));
}

TEST(ClipboardText, SilentRecognitionAndRepeats) {
    Fixture f;
    ::testing::internal::CaptureStdout();
    // One line that is no name rejects the whole text, including the valid name above it.
    EXPECT_FALSE(f.paste("Alpha One\nnot a name!\n", PasteSource::Clipboard));
    // Neither byte can occur in UTF-8.
    EXPECT_FALSE(f.paste(std::string("\xff\xfe"), PasteSource::Clipboard));
    EXPECT_TRUE(f.paste("Alpha One\nBravo Two\n", PasteSource::Clipboard));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(f.jobs->jobs.size() == 1);  // the accepted text alone started lookups
    ::testing::internal::CaptureStdout();
    // The same text pasted by command is rejected too, but it names the line that failed.
    EXPECT_FALSE(f.paste("Alpha One\nnot a name!\n"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "failed match on not a name!\n");

    // Only the text taken last is compared: "Alpha One" is refused straight after itself and
    // accepted again once "Bravo Two" has come between.
    ClipboardRepeats repeats;
    EXPECT_TRUE(repeats.take("Alpha One"));
    EXPECT_FALSE(repeats.take("Alpha One"));
    EXPECT_TRUE(repeats.take("Bravo Two"));
    EXPECT_TRUE(repeats.take("Alpha One"));
}

// What a copy read from the watched clipboard may be besides a Local: none of these reaches
// the lookups, the store, the board, the arrivals or the output. Ctrl+V still takes a
// single name.
TEST(ClipboardText, OnlyALocalOrACharacterLinkIsTakenFromTheWatchedClipboard) {
    Fixture f;
    // Fills the store, the board and the previous list first, so that a rejected copy which
    // cleared or replaced them would show.
    ASSERT_TRUE(f.paste("Alpha One\nBravo Two\nCharlie Three\n", PasteSource::Clipboard));
    // Copies the keys out, so the lists below keep the state from before the loop.
    const auto names = [](const PilotMap& pilots) {
        std::vector<std::string> out;
        for (const auto& entry : pilots) out.push_back(entry.first);
        return out;
    };
    const auto store = names(f.board.store);
    const auto board = names(f.board.board);
    const auto previous = names(*f.board.arrivals.previous);
    const std::size_t jobs = f.jobs->jobs.size();
    const struct {
        const char* what;
        std::string text;
    } copies[] = {
        {"a password", "hunter2"},
        {"a password with its line end", "hunter2\n"},
        {"a six-digit code", "482913"},
        {"a three-word phrase", "correct horse battery"},
        {"an address", "https://zkillboard.com/character/90000001/"},
        {"a system link alone", "<url=showinfo:5//30000142>Jita</url> anyone?"},
    };
    for (const auto& copy : copies) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(f.paste(copy.text, PasteSource::Clipboard)) << copy.what;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << copy.what;
        EXPECT_EQ(names(f.board.store), store) << copy.what;
        EXPECT_EQ(names(f.board.board), board) << copy.what;
        EXPECT_EQ(names(*f.board.arrivals.previous), previous) << copy.what;
        EXPECT_EQ(f.jobs->jobs.size(), jobs) << copy.what;
    }
    // A chat line with one pilot's link is unmistakable, and Ctrl+V is the player's choice.
    EXPECT_TRUE(f.paste("<url=showinfo:1377//90000001>Dana Four</url> > o7", PasteSource::Clipboard));
    // The text refused as the table's first row is accepted here, so the source decides and not
    // the text alone.
    EXPECT_TRUE(f.paste("hunter2"));
}

}  // namespace
}  // namespace vigilor
