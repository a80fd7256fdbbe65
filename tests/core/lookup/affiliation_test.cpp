// Affiliation requests against canned answers: only ESI's 404 ("not all characters") splits a
// request; any other failure costs that one request.
#include <gtest/gtest.h>

#include "core/lookup/affiliation.hpp"
#include "core/lookup/dispatch.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

// FakeHttp is given its answers by URL, so AFFILIATION has to equal the address that
// ask_affiliations builds from EP, down to the final slash.
const Endpoints EP{"https://esi.test", "https://zkill.test", "agent"};
const std::string AFFILIATION = "https://esi.test/characters/affiliation/";

// Counts from 1, so id 1 is in the list whenever count is above zero.
std::vector<uint64_t> ids(uint64_t count) {
    std::vector<uint64_t> out;
    for (uint64_t i = 1; i <= count; ++i) out.push_back(i);
    return out;
}

TEST(AskAffiliations, OnlyA404Splits) {
    struct Case { long status; std::size_t requests; };
    // 404: 8 ids halved down to single ids: 1 + 2 + 4 + 8 requests.
    for (const Case c : {Case{404, 15}, Case{400, 1}, Case{422, 1}, Case{500, 1}, Case{503, 1}}) {
        testing::FakeHttp http;
        http.answer(AFFILIATION, R"({"error":"no"})", c.status);
        NotCharacters refused;
        EXPECT_TRUE(ask_affiliations(http, EP, ids(8), &refused).empty());
        EXPECT_EQ(http.sent().size(), c.requests) << c.status;
        // A 404 followed down to single ids sets each of them apart. The other statuses say
        // nothing about the ids, so none may end up in refused.
        EXPECT_EQ(refused.contains(1), c.status == 404) << c.status;
    }
}

TEST(AskAffiliations, IdsSetApartAreNotAskedAgain) {
    testing::FakeHttp http;
    http.answer(AFFILIATION, R"({"error":"Ensure all IDs are valid before resolving."})", 404);
    NotCharacters refused;
    ask_affiliations(http, EP, {7}, &refused);
    EXPECT_TRUE(refused.contains(7));
    ask_affiliations(http, EP, {7}, &refused);
    // The count covers both calls: the second finds 7 already in refused and sends nothing.
    EXPECT_EQ(http.sent().size(), 1u);
}

// A failed affiliation request is not sent again for the same pilots once the paste's names
// are resolved.
TEST(AskAffiliations, ADispatchAsksEachPilotOnce) {
    auto http = std::make_shared<testing::FakeHttp>();
    http->fail(AFFILIATION, HttpError::Kind::Request, "timeout");
    http->answer("https://esi.test/universe/ids/", R"({"characters":[{"id":5,"name":"New Pilot"}]})");
    // Drops each job it is given, so http records only the requests that dispatch_lookups makes
    // without the job runner.
    struct NoJobs final : JobRunner {
        void submit(std::function<void()>) override {}
    };
    DispatchInputs inputs{{}, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                          make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
    Pilot known = new_pilot("Known Pilot");
    // An id is known here, so this pilot can be asked about at once, while New Pilot has to wait
    // until the names request answers with 5.
    known.eve_id = 4;
    inputs.pilots = {make_handle(known), make_handle(new_pilot("New Pilot"))};
    dispatch_lookups(LookupServices{http, std::make_shared<NoJobs>(), EP}, inputs);
    std::vector<std::string> bodies;
    for (const auto& r : http->sent())
        if (r.url == AFFILIATION) bodies.push_back(r.body);
    // Sending the failed id again would show up here as a second "[4]" or as "[4,5]".
    EXPECT_EQ(bodies, (std::vector<std::string>{"[4]", "[5]"}));
}

}  // namespace
}  // namespace vigilor
