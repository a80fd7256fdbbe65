// The names an intel report may hold, confirmed through ESI: asked once, in one request; a name
// ESI did not find is not asked again for an hour; a failed request teaches nothing.
#include "core/lookup/character_names.hpp"

#include <gtest/gtest.h>

#include "core/lookup/lookup_services.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

TEST(CharacterNames, AsksOnlyWhatItDoesNotKnow) {
    auto http = std::make_shared<testing::FakeHttp>();
    LookupServices services{http, nullptr, Endpoints{"http://esi.test", "http://zkill.test", "t"}};
    const std::string ids = "http://esi.test/universe/ids/";
    http->fail(ids, HttpError::Kind::Request, "down");
    EXPECT_TRUE(confirm_characters(services, {"arden voss", "Sabre"}).empty());

    http->answer(ids, R"({"characters":[{"id":7,"name":"Arden Voss"}],"inventory_types":[{"id":22456,"name":"Sabre"}]})");
    auto found = confirm_characters(services, {"arden voss", "Sabre"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Arden Voss");  // ESI's spelling
    EXPECT_EQ(found[0].id, 7u);
    ASSERT_EQ(http->sent().size(), 2u);
    EXPECT_EQ(http->sent()[1].body, R"(["arden voss","Sabre"])");

    // Both known now: no request, the same answer in any case.
    found = confirm_characters(services, {"ARDEN VOSS", "sabre"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(http->sent().size(), 2u);

    // Not a character: asked again once the hour is over.
    auto& answers = services.memory->character_names;
    const auto now = CharacterNameAnswers::Clock::now();
    EXPECT_TRUE(answers.get("Sabre", now + UNKNOWN_NAME_KEPT - 1s).has_value());
    EXPECT_FALSE(answers.get("Sabre", now + UNKNOWN_NAME_KEPT + 1s).has_value());
    EXPECT_EQ(answers.get("arden voss", now + 24h)->id, 7u);
}

}  // namespace
}  // namespace vigilor
