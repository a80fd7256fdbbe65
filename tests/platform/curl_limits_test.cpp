// Answers past the client's bounds: bodies that are too large (announced, sent or decoded)
// and heads with too many or too large header lines fail like any other failed request,
// without the client taking the memory they ask for.
#include <sys/resource.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/lookup/api.hpp"
#include "gzip_bomb.hpp"
#include "platform/curl_http.hpp"
#include "support/stand_in.hpp"

namespace vigilor {
namespace {

using testing::StandIn;

const std::string STATS = R"({"shipsDestroyed":3,"info":{"corporationID":98000001}})";
const std::string PATH = "/api/stats/characterID/5/";

Endpoints endpoints_at(const std::string& base) { return Endpoints{base, base, "test agent"}; }

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Served {
    std::string body;
    std::string encoding;  // Content-Encoding, when set
    int extra_headers = 0;
    std::size_t header_value_size = 0;
};

Result<HttpResponse, HttpError> fetch(const Served& served, CurlHttpOptions options = {}) {
    StandIn stand_in;
    stand_in.get(PATH, [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < served.extra_headers; ++i) res.set_header("X-Filler-" + std::to_string(i), "1");
        if (served.header_value_size) res.set_header("X-Large", std::string(served.header_value_size, 'a'));
        if (!served.encoding.empty()) res.set_header("Content-Encoding", served.encoding);
        res.set_content(served.body, "application/octet-stream");
    });
    EXPECT_TRUE(stand_in.start());
    CurlHttpClient http(options);
    return http.send(HttpRequest{"GET", stand_in.base() + PATH, {}, {}});
}

TEST(CurlLimits, AnswersWithinTheBoundsArrive) {
    CurlHttpOptions small;
    small.max_body_bytes = 4096;
    const Served fine[] = {
        {STATS, "", 150, 0},
        {STATS, "", 0, 32 << 10},
        {std::string(4096 - STATS.size(), ' ') + STATS, "", 0, 0},
        {standin::gzip_bomb(4000 - STATS.size(), STATS), "gzip", 0, 0},
    };
    for (const Served& served : fine) {
        auto r = fetch(served, small);
        ASSERT_TRUE(r) << r.error().description;
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(parse_stat_response(r->body));
    }
    // Several of the bomb's repeated segments, decoded whole within the default bound.
    auto whole = fetch({standin::gzip_bomb((std::size_t{3} << 20) + 10, STATS), "gzip", 0, 0});
    ASSERT_TRUE(whole) << whole.error().description;
    EXPECT_EQ(whole->body.size(), (std::size_t{3} << 20) + 10 + STATS.size());
    EXPECT_TRUE(parse_stat_response(whole->body));
}

TEST(CurlLimits, AnswersPastTheBoundsFail) {
    CurlHttpOptions small;
    small.max_body_bytes = 4096;
    struct Case {
        const char* what;
        Served served;
        std::optional<HttpError::Kind> kind;
    };
    const Case cases[] = {
        {"body sent", {std::string(5000, ' ') + STATS, "", 0, 0}, std::nullopt},  // announced length
        {"body decoded", {standin::gzip_bomb(8000, STATS), "gzip", 0, 0}, HttpError::Kind::Body},
        {"header lines", {STATS, "", 400, 0}, HttpError::Kind::Request},
        {"header size", {STATS, "", 0, 80 << 10}, HttpError::Kind::Request},
    };
    for (const Case& c : cases) {
        auto r = fetch(c.served, small);
        ASSERT_FALSE(r) << c.what;
        if (c.kind) {
            EXPECT_EQ(r.error().kind, *c.kind) << c.what << ": " << r.error().description;
        }
    }
}

// The stand-in's bomb: a few megabytes on the wire, gigabytes decoded. The client stops at its
// bound, so the process grows by about that bound, not by the gigabytes.
TEST(CurlLimits, AGzipBombFailsAsAParseErrorWithinTheBound) {
    const std::string bomb = standin::gzip_bomb(standin::BOMB_PADDING, STATS);
    ASSERT_LT(bomb.size(), std::size_t{8} << 20);
    StandIn stand_in;
    stand_in.get(PATH, [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/octet-stream");
    });
    ASSERT_TRUE(stand_in.start());
    const long before = peak_rss_kib();
    CurlHttpClient http;
    auto r = fetch_stats(http, endpoints_at(stand_in.base()), 5);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ApiError::Kind::Parse);
    EXPECT_NE(r.error().description.find("larger than"), std::string::npos) << r.error().description;
    const long grown_mib = (peak_rss_kib() - before) / 1024;
    // Decoded whole the bomb is 4 GiB; the bound is 16 MiB. The margin covers what the sanitizers
    // keep of freed memory.
    EXPECT_LT(grown_mib, 1024) << "the client held far more than its bound";
}

}  // namespace
}  // namespace vigilor
