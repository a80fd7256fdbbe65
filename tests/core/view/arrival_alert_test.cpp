// The alert after a paste with arrivals: who is a threat, when it is due, what it says; and a
// text from the watched clipboard is recognised silently.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/view/arrival_alert.hpp"
#include "core/board/board.hpp"
#include "core/paste/clipboard_text.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

class HeldJobs : public JobRunner {
public:
    void submit(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    std::vector<std::function<void()>> jobs;
};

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

    bool paste(std::string_view text, Reports reports = Reports::Printed) {
        return handle_paste(board, text, lookup, reports);
    }
    std::vector<std::string> waiting() const {
        std::vector<std::string> out;
        if (board.pending_alert)
            for (const PilotHandle& p : board.pending_alert->arrived) out.push_back(p->read()->name);
        return out;
    }
    void affiliate(const std::string& name, const char* corp, const char* ticker, const char* alliance,
                   const char* alliance_ticker, std::optional<uint8_t> danger = std::nullopt) {
        auto p = board.store.at(name)->write();
        p->eve_id = 1000 + board.store.size();
        p->corp_id = 1;
        p->corp_name = corp;
        p->corp_ticker = ticker;
        if (alliance) {
            p->alliance_id = 2;
            p->alliance_name = alliance;
            p->alliance_ticker = alliance_ticker;
        }
        p->danger_ratio = danger;
    }
};

using Names = std::vector<std::string>;

Pilot with_levels(StandingLevel personal, StandingLevel corp, StandingLevel alliance) {
    Pilot p = new_pilot("Alpha One");
    p.standing = std::vector<StandingEntry>{};
    const std::pair<StandingKind, StandingLevel> levels[] = {
        {StandingKind::Personal, personal}, {StandingKind::Corporation, corp}, {StandingKind::Alliance, alliance}};
    for (const auto& [kind, level] : levels)
        if (level != StandingLevel::None) p.standing->push_back({kind, level, Visibility::Visible});
    return p;
}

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
    const auto since = f.board.pending_alert->since;
    // A paste while it waits folds its arrivals in; those who left are dropped; the start stays.
    ASSERT_TRUE(f.paste("Alpha One\nCharlie Three\nEcho Five"));
    EXPECT_EQ(f.waiting(), (Names{"Charlie Three", "Echo Five"}));
    EXPECT_EQ(f.board.pending_alert->since, since);
    EXPECT_FALSE(f.paste("not a name!"));  // rejected: changes nothing
    EXPECT_EQ(f.waiting(), (Names{"Charlie Three", "Echo Five"}));

    f.board.pending_alert.reset();
    f.board.configuration.alert_on = AlertOn::Off;
    ASSERT_TRUE(f.paste("Foxtrot Six"));
    EXPECT_FALSE(f.board.pending_alert);
}

TEST(ArrivalAlert, DueWhenEveryAffiliationIsInOrFiveSecondsLater) {
    const auto t0 = AlertClock::time_point{} + 100s;
    PendingAlert alert{{make_handle(new_pilot("Alpha One")), make_handle(new_pilot("Bravo Two"))}, t0};
    int asked = 0;
    auto only_alpha = [&](const Pilot& p) { ++asked; return p.name == "Alpha One"; };
    EXPECT_FALSE(alert_due(alert, t0 + 4900ms, only_alpha));
    EXPECT_TRUE(alert_due(alert, t0 + ALERT_WAIT, only_alpha));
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

TEST(ArrivalAlert, MessageNamesTheMostDangerousFiveWithTickers) {
    Fixture f;
    ASSERT_TRUE(f.paste("Zulu Zero"));
    const Names arrivals = {"Alpha One", "Bravo Two", "Charlie Three", "Delta Four", "Echo Five",
                            "Foxtrot Six", "Golf Seven", "Hotel Eight"};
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
    f.affiliate("Hotel Eight", "Reds", "RED", "Friends", "FRND", 80);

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
    const auto one = alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Hostile, false);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (AlertMessage{"1 hostile arrived", "Golf Seven [GRY] 99%"}));
    EXPECT_EQ(alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Hostile, true)->title,
              "8 hostiles arrived");
    EXPECT_FALSE(alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Off, false));
    f.board.standings.corporations.clear();
    EXPECT_FALSE(alert_message(*f.board.pending_alert, f.board.standings, AlertOn::Hostile, false));
}

TEST(ClipboardText, SilentRecognitionAndRepeats) {
    Fixture f;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(f.paste("Alpha One\nnot a name!\n", Reports::Silent));
    EXPECT_FALSE(f.paste(std::string("\xff\xfe"), Reports::Silent));
    EXPECT_TRUE(f.paste("Alpha One\nBravo Two\n", Reports::Silent));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(f.jobs->jobs.size() == 1);  // the accepted text alone started lookups
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(f.paste("Alpha One\nnot a name!\n"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "failed match on not a name!\n");

    ClipboardRepeats repeats;
    EXPECT_TRUE(repeats.take("Alpha One"));
    EXPECT_FALSE(repeats.take("Alpha One"));
    EXPECT_TRUE(repeats.take("Bravo Two"));
    EXPECT_TRUE(repeats.take("Alpha One"));
}

}  // namespace
}  // namespace vigilor
