// The strict reading layer used for service answers.
#include <gtest/gtest.h>

#include "core/lookup/json_read.hpp"

using namespace vigilor;

TEST(JsonRead, RefusesWhatIsNotOneCleanDocument) {
    // Nesting may go 256 levels deep: 257 is refused even when each bracket is closed, as the two
    // checks after the loop show.
    const std::string deep(257, '[');
    const char* bad[] = {
        "", "{\"a\":1,\"a\":2}", "{\"o\":{\"b\":1,\"b\":1}}", "[{\"k\":[{\"z\":0,\"z\":0}]}]",
        "{} x", "[1,]", "\"\xC3\x28\"", "\"\\ud800\"", "1e400",
    };
    for (const char* text : bad) EXPECT_FALSE(json::parse_strict(text)) << text;
    EXPECT_FALSE(json::parse_strict(deep + std::string(257, ']')));
    EXPECT_TRUE(json::parse_strict(std::string(256, '[') + std::string(256, ']')));
    // About 52 million open brackets have to come back as a refusal, not use up the stack.
    EXPECT_FALSE(json::parse_strict(std::string(50u << 20, '[')));
}

TEST(JsonRead, TypedAccessorsAreExact) {
    const auto v = json::parse_strict(R"({"u":65535,"big":65536,"f":720.0,"e":7.2e2,"n":-1,"b":true,"s":"x","z":null})");
    ASSERT_TRUE(v);
    EXPECT_EQ(json::as_u16(v->at("u")), 65535);
    EXPECT_FALSE(json::as_u16(v->at("big")));
    // 720.0 and 7.2e2 are whole in value but written as floating point, so the integer accessors
    // refuse them.
    EXPECT_FALSE(json::as_u64(v->at("f")));
    EXPECT_FALSE(json::as_u64(v->at("e")));
    EXPECT_FALSE(json::as_u64(v->at("n")));
    EXPECT_EQ(json::as_i64(v->at("n")), -1);
    EXPECT_FALSE(json::as_bool(v->at("s")));
    // A key holding null counts as a member but not as present.
    EXPECT_TRUE(json::member(*v, "z"));
    EXPECT_FALSE(json::present(*v, "z"));
}
