// Asking many ids of a route that refuses a whole request for one bad id: requests of at most
// the batch size, a refused one halved until its bad ids stand alone, and no more refusals
// spent than the budget allows.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "core/lookup/split_on_404.hpp"

namespace vigilor {
namespace {

std::vector<uint64_t> one_to(uint64_t count) {
    std::vector<uint64_t> out;
    for (uint64_t i = 1; i <= count; ++i) out.push_back(i);
    return out;
}

TEST(SplitOn404, RefusedRequestsAreHalvedWithinTheBudget) {
    struct Case {
        const char* what;
        std::size_t per_request;
        int refusals;
        std::set<uint64_t> bad;
        std::vector<uint64_t> answered, refused_alone;
        std::size_t requests;
    };
    const Case cases[] = {
        {"no bad id", 3, 30, {}, one_to(8), {}, 3},
        {"one bad id", 8, 30, {3}, {1, 2, 4, 5, 6, 7, 8}, {3}, 7},
        {"two bad ids", 8, 30, {2, 7}, {1, 3, 4, 5, 6, 8}, {2, 7}, 11},
        {"a bad id in the second request", 4, 30, {6}, {1, 2, 3, 4, 5, 7, 8}, {6}, 6},
        {"the budget runs out", 8, 3, {3}, {1, 2}, {}, 4},  // nothing more is asked
        {"no budget", 8, 0, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        std::size_t requests = 0;
        std::vector<uint64_t> refused_alone;
        const auto answered = ask_split_on_404<uint64_t>(
            one_to(8), c.per_request, c.refusals,
            [&](const std::vector<uint64_t>& ids) -> Result<std::vector<uint64_t>, ApiError> {
                ++requests;
                EXPECT_LE(ids.size(), c.per_request) << c.what;
                if (std::any_of(ids.begin(), ids.end(), [&](uint64_t id) { return c.bad.count(id) != 0; }))
                    return Err{ApiError{ApiError::Kind::Parse, "refused", 404}};
                return ids;
            },
            [&](uint64_t id) { refused_alone.push_back(id); });
        EXPECT_EQ(answered, c.answered) << c.what;
        EXPECT_EQ(refused_alone, c.refused_alone) << c.what;
        EXPECT_EQ(requests, c.requests) << c.what;
    }
}

}  // namespace
}  // namespace vigilor
