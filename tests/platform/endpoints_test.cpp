#include <gtest/gtest.h>

#include "core/lookup/endpoints.hpp"

namespace vigilor {
namespace {

TEST(Endpoints, BuildSettingsAndUserAgent) {
    const Endpoints ep = default_endpoints();
    EXPECT_EQ(ep.esi_base, VIGILOR_ESI_BASE);
    EXPECT_EQ(ep.zkill_base, VIGILOR_ZKILL_BASE);
    EXPECT_EQ(ep.user_agent, std::string(VIGILOR_PROJECT_PAGE) + " author: tessaron - vigilor/1.1.1");
    EXPECT_EQ(user_agent_for("https://x.example/vigilor"), "https://x.example/vigilor author: tessaron - vigilor/1.1.1");
}

}  // namespace
}  // namespace vigilor
