// Every request as a local stand-in receives it, over HTTP and TLS, and how transport
// trouble turns into the lookups' error kinds.
#include <chrono>
#include <regex>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/lookup/api.hpp"
#include "platform/curl_http.hpp"
#include "support/stand_in.hpp"
#include "support/test_ca.hpp"

namespace vigilor {
namespace {

using testing::SilentListener;
using testing::StandIn;

const char* const STATS_BODY = R"({"shipsDestroyed":3,"info":{"corporationID":98000001}})";

void answer_json(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_content(body, "application/json");
}

// One stand-in serving both services' routes with small valid answers.
void serve_everything(StandIn& s) {
    s.post("/universe/ids/", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, R"({"characters":[{"id":7,"name":"A"}]})");
    });
    // The route accepts any id, so a request with the wrong one would still be answered. The exact
    // paths are checked on the recorded requests instead.
    s.get(R"(/api/stats/characterID/\d+/)", [](const httplib::Request&, httplib::Response& res) { answer_json(res, STATS_BODY); });
    // A two-letter hash will do, because reading the list does not check its form. fetch_killmail
    // does that before it sends anything.
    s.get(R"(/api/(kills|losses)/characterID/\d+/)", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, R"([{"killmail_id":1,"zkb":{"hash":"ab"}}])");
    });
    s.get(R"(/killmails/\d+/\w+/)", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, R"({"victim":{"items":[]},"attackers":[]})");
    });
    s.get(R"(/(corporations|alliances)/\d+/)", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, R"({"name":"N","ticker":"T"})");
    });
    // Type names are asked for without a slash at the end, unlike the other routes here.
    s.get(R"(/universe/types/\d+)", [](const httplib::Request&, httplib::Response& res) { answer_json(res, R"({"name":"Rifter"})"); });
}

Endpoints endpoints_at(const std::string& base) { return Endpoints{base, base, "https://example.org/vigilor author: tessaron - vigilor/1.1.1"}; }

TEST(CurlHttp, EveryRequestArrivesWithItsMethodPathHeadersAndBody) {
    StandIn stand_in;
    serve_everything(stand_in);
    ASSERT_TRUE(stand_in.start());
    CurlHttpClient http;
    const Endpoints ep = endpoints_at(stand_in.base());

    // The second name holds double quotes and an apostrophe: the quotes must arrive escaped in the
    // JSON body, the apostrophe as it is.
    ASSERT_TRUE(resolve_names(http, ep, {"A", "Bee \"Quote\" O'Neil"}));
    ASSERT_TRUE(fetch_stats(http, ep, 90000001));
    ASSERT_TRUE(fetch_refs(http, ep, RefList::Losses, 90000001));
    ASSERT_TRUE(fetch_refs(http, ep, RefList::Kills, 90000001));
    // The hash has to be a full 40 hexadecimal characters, or no request would go out and the list
    // of received requests would be one short.
    ASSERT_TRUE(fetch_killmail(http, ep, 123, "0123456789abcdef0123456789abcdef01234567"));
    ASSERT_TRUE(fetch_ticker_name(http, ep, Group::Corporation, 12345));
    ASSERT_TRUE(fetch_ticker_name(http, ep, Group::Alliance, 99));
    ASSERT_TRUE(fetch_type_name(http, ep, 587));

    // The rows stand in the order of the calls above, since they are compared by position. The
    // zkill flag marks requests that must carry the User-Agent; for the others the header must be
    // missing altogether.
    struct Expect { const char* method; const char* path; bool zkill; };
    const Expect expected[] = {
        {"POST", "/universe/ids/", false},
        {"GET", "/api/stats/characterID/90000001/", true},
        {"GET", "/api/losses/characterID/90000001/", true},
        {"GET", "/api/kills/characterID/90000001/", true},
        {"GET", "/killmails/123/0123456789abcdef0123456789abcdef01234567/", false},
        {"GET", "/corporations/12345/", false},
        {"GET", "/alliances/99/", false},
        {"GET", "/universe/types/587", false},
    };
    const auto seen = stand_in.requests();
    // Stops the test on a wrong count, as the loop uses the index of a received request to look
    // into the expected rows.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& r = seen[i];
        // Just the first call, the name lookup, is a POST, so it alone has a Content-Type and a
        // body.
        const bool post = i == 0;
        EXPECT_EQ(r.method, expected[i].method);
        EXPECT_EQ(r.path, expected[i].path);
        EXPECT_EQ(r.has_header("User-Agent"), expected[i].zkill) << r.path;
        if (expected[i].zkill) {
            EXPECT_EQ(r.header("User-Agent"), ep.user_agent);
        }
        EXPECT_EQ(r.has_header("Content-Type"), post) << r.path;
        EXPECT_NE(r.header("Accept-Encoding").find("gzip"), std::string::npos) << r.path;
        // For some POST bodies curl adds this header by itself and then waits for the server's
        // go-ahead before sending the body, which costs time.
        EXPECT_FALSE(r.has_header("Expect"));
        EXPECT_EQ(r.body, post ? R"(["A","Bee \"Quote\" O'Neil"])" : "") << r.path;
    }
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
}

TEST(CurlHttp, TlsWithTheTestAuthorityAndOnlyWithIt) {
    ASSERT_FALSE(testing::test_certificates().ca_file.empty()) << "openssl could not make the test CA";
    StandIn stand_in(StandIn::Scheme::Https);
    serve_everything(stand_in);
    ASSERT_TRUE(stand_in.start());
    const Endpoints ep = endpoints_at(stand_in.base());

    CurlHttpClient trusting(CurlHttpOptions{3000, 10, testing::test_certificates().ca_file});
    auto stats = fetch_stats(trusting, ep, 5);
    ASSERT_TRUE(stats) << stats.error().description;
    EXPECT_EQ(stats->shipsDestroyed, 3u);
    EXPECT_EQ(trusting.connections_opened(), 1u);

    CurlHttpClient system_store;
    auto refused = fetch_stats(system_store, ep, 5);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ApiError::Kind::Request);
    EXPECT_EQ(stand_in.request_count(), 1u);
}

TEST(CurlHttp, SilentServerFailsAfterTheTimeLimit) {
    SilentListener silent;
    CurlHttpClient http;
    const auto start = std::chrono::steady_clock::now();
    auto r = fetch_stats(http, endpoints_at(silent.base()), 5);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ApiError::Kind::Request);
    // The default limit is about three seconds. The lower bound leaves 100 ms for timer
    // inaccuracy; the upper one allows for a slow machine but would catch a second full attempt,
    // which would take about six seconds.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
    EXPECT_LT(elapsed, std::chrono::milliseconds(4500));
}

// The body alone decides. An HTML page and a JSON error without a name both fail as Parse errors,
// while a usable name sent with status 500 is accepted.
TEST(CurlHttp, StatusIsIgnoredAndErrorPagesFailToParse) {
    StandIn stand_in;
    stand_in.get("/corporations/1/", [](const httplib::Request&, httplib::Response& res) {
        res.status = 502;
        res.set_content("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
    });
    stand_in.get("/universe/types/2", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, R"({"error":"Type not found!"})", 404);
    });
    stand_in.get("/universe/types/3", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, R"({"name":"Found anyway"})", 500);
    });
    ASSERT_TRUE(stand_in.start());
    CurlHttpClient http;
    const Endpoints ep = endpoints_at(stand_in.base());
    auto html = fetch_ticker_name(http, ep, Group::Corporation, 1);
    ASSERT_FALSE(html);
    EXPECT_EQ(html.error().kind, ApiError::Kind::Parse);
    auto missing = fetch_type_name(http, ep, 2);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ApiError::Kind::Parse);
    auto odd = fetch_type_name(http, ep, 3);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->name, "Found anyway");
}

TEST(CurlHttp, StatisticsRedirectIsFollowed) {
    StandIn stand_in;
    // The target is relative and the request's path ends in a slash, so kills/ is added to it and
    // leads to /api/stats/characterID/5/kills/, the route below.
    stand_in.get("/api/stats/characterID/5/", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("kills/", 302);
    });
    stand_in.get("/api/stats/characterID/5/kills/", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, STATS_BODY);
    });
    // Each address redirects to the next number, so the chain has no end and never repeats an
    // address. Just a limit on the number of redirects can stop it.
    stand_in.get(R"(/loop/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1) + "/", 302);
    });
    ASSERT_TRUE(stand_in.start());
    CurlHttpClient http;
    auto r = fetch_stats(http, endpoints_at(stand_in.base()), 5);
    ASSERT_TRUE(r) << r.error().description;
    EXPECT_EQ(r->shipsDestroyed, 3u);
    const auto seen = stand_in.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/api/stats/characterID/5/kills/");
    // The header must survive the redirect. The empty base does not matter here, as only the agent
    // text is taken from the endpoints.
    EXPECT_EQ(seen[1].header("User-Agent"), endpoints_at("").user_agent);

    // Sent through the client directly, because no lookup asks for this route.
    auto loop = http.send(HttpRequest{"GET", stand_in.base() + "/loop/0/", {}, {}});
    ASSERT_FALSE(loop);
    // The addresses /loop/0/ to /loop/10/ make eleven requests, on top of the two from the
    // statistics above. The next redirect is not followed and the call fails.
    EXPECT_EQ(stand_in.request_count(), 2u + 11u);  // the first request and ten redirects
}

TEST(CurlHttp, RedirectMayNotLeaveHttps) {
    // The plain server must be running before the redirect target is built from its address. It
    // would give a valid answer, so following the redirect would make the lookup succeed and the
    // test fail.
    StandIn plain;
    plain.get("/api/stats/characterID/5/", [](const httplib::Request&, httplib::Response& res) { answer_json(res, STATS_BODY); });
    ASSERT_TRUE(plain.start());
    StandIn secure(StandIn::Scheme::Https);
    const std::string target = plain.base() + "/api/stats/characterID/5/";
    secure.get("/api/stats/characterID/5/", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target, 302); });
    ASSERT_TRUE(secure.start());
    CurlHttpClient http(CurlHttpOptions{3000, 10, testing::test_certificates().ca_file});
    auto r = fetch_stats(http, endpoints_at(secure.base()), 5);
    ASSERT_FALSE(r);
    EXPECT_EQ(secure.request_count(), 1u);
    // The error alone could have other causes; the count of zero shows that the plain server was
    // never asked.
    EXPECT_EQ(plain.request_count(), 0u);
}

std::string gzip(const std::string& text) {
    z_stream z{};
    // In zlib, 15 selects the largest window and adding 16 asks for a gzip header and trailer
    // instead of the zlib ones.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after the set-up, so it fits these settings. The buffer then holds
    // the whole result, and one deflate call with Z_FINISH is enough.
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts off the unused rest of the buffer, which would otherwise follow the gzip data as zero
    // bytes.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(CurlHttp, GzipBodiesAreDecoded) {
    std::string refs = "[";
    for (int i = 0; i < 200; ++i)
        refs += (i ? "," : "") + std::string(R"({"killmail_id":)") + std::to_string(1000 + i) +
                R"(,"zkb":{"hash":"0123456789abcdef0123456789abcdef01234567","totalValue":10000000.5}})";
    refs += "]";
    const std::string packed = gzip(refs);
    ASSERT_LT(packed.size(), refs.size() / 4);
    StandIn stand_in;
    stand_in.get("/api/kills/characterID/5/", [&](const httplib::Request&, httplib::Response& res) {
        // The encoding is declared by hand because the body is already packed. The client has to
        // unpack it by this header, as the content type says nothing useful.
        res.set_header("Content-Encoding", "gzip");
        res.set_content(packed, "application/octet-stream");
    });
    ASSERT_TRUE(stand_in.start());
    CurlHttpClient http;
    auto r = fetch_refs(http, endpoints_at(stand_in.base()), RefList::Kills, 5);
    ASSERT_TRUE(r) << r.error().description;
    ASSERT_EQ(r->size(), 200u);
    // The ids run from 1000 to 1199, so the last one shows that the text was unpacked to its end.
    EXPECT_EQ(r->back().killmail_id, 1199u);
}

TEST(CurlHttp, StallInTheBodyIsABodyError) {
    StandIn stand_in;
    stand_in.get("/api/stats/characterID/5/", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
            // The headers and these eight bytes arrive at once, then nothing for 1200 ms. The
            // client below allows 500 ms, so its time runs out in the middle of the body.
            sink.write("{\"info\":", 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            sink.done();
            return true;
        });
    });
    ASSERT_TRUE(stand_in.start());
    CurlHttpClient http(CurlHttpOptions{500, 10, std::nullopt});
    auto raw = http.send(HttpRequest{"GET", stand_in.base() + "/api/stats/characterID/5/", {}, {}});
    ASSERT_FALSE(raw);
    // The client reports a Body error because an answer had begun. The lookup turns that into a
    // Parse error, unlike the silent server, which gives a Request error.
    EXPECT_EQ(raw.error().kind, HttpError::Kind::Body);
    auto r = fetch_stats(http, endpoints_at(stand_in.base()), 5);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ApiError::Kind::Parse);
}

TEST(CurlHttp, NamesGoInRequestsOfAtMostFiveHundred) {
    StandIn stand_in;
    stand_in.post("/universe/ids/", [](const httplib::Request& req, httplib::Response& res) {
        // Answers each request's first name with an id equal to the number of names sent.
        const std::size_t names = std::count(req.body.begin(), req.body.end(), '"') / 2;
        std::smatch first;
        // An empty object is the answer for a request without any name, and it reads as no
        // characters.
        std::string found = "{}";
        if (std::regex_search(req.body, first, std::regex(R"re("([^"]+)")re")))
            found = R"({"characters":[{"id":)" + std::to_string(names) + R"(,"name":")" + first[1].str() + "\"}]}";
        answer_json(res, found);
    });
    ASSERT_TRUE(stand_in.start());
    CurlHttpClient http;
    const Endpoints ep = endpoints_at(stand_in.base());
    struct Case { std::size_t names; std::vector<std::size_t> per_request; };
    // The second member lists the names expected in each request: 1001 names go out as 500, 500
    // and 1, and no names mean no request at all.
    const Case cases[] = {{0, {}}, {1, {1}}, {500, {500}}, {501, {500, 1}}, {1001, {500, 500, 1}}};
    std::size_t before = 0;
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.names; ++i) names.push_back("Pilot " + std::to_string(i));
        auto r = resolve_names(http, ep, names);
        ASSERT_TRUE(r) << r.error().description;
        const auto seen = stand_in.requests();
        ASSERT_EQ(seen.size() - before, c.per_request.size()) << c.names;
        std::vector<CharacterEntry> expected;
        for (std::size_t k = 0; k < c.per_request.size(); ++k) {
            const std::string& body = seen[before + k].body;
            // Each name is enclosed in two quotes and contains none itself, so half the number of
            // quotes is the number of names.
            EXPECT_EQ(std::count(body.begin(), body.end(), '"') / 2, static_cast<long>(c.per_request[k]));
            if (c.per_request[k] > 0)
                expected.push_back({c.per_request[k], "Pilot " + std::to_string(k * NAMES_PER_REQUEST)});
        }
        // The answers to the separate requests must be joined in the order of sending. For 1001
        // names that gives Pilot 0 with id 500, Pilot 500 with id 500 and Pilot 1000 with id 1.
        ASSERT_EQ(r->characters.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(r->characters[k].id, expected[k].id);
            EXPECT_EQ(r->characters[k].name, expected[k].name);
        }
        before = seen.size();
    }
}

}  // namespace
}  // namespace vigilor
