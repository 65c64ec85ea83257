// Pages hosted on another origin: the origins the operator allows are named back to the
// browser on the API's answers and preflights; every other origin gets the answers it got
// before, with nothing that would let its page read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server_fixture.h"

using namespace servertest;
using nlohmann::json;

namespace {

const char* const kAllowed = "https://play.example.com";

bool hasCorsHeader(const httplib::Response& r) {
    for (const auto& [name, value] : r.headers)
        if (name.rfind("Access-Control-", 0) == 0) return true;
    return false;
}

// How many refusals of `reason` the server has counted.
std::string refusalsOf(httplib::Client& c, const std::string& reason) {
    auto m = c.Get("/metrics");
    const std::string key = "vorsilt_refusals_total{reason=\"" + reason + "\"} ";
    const std::size_t at = m ? m->body.find(key) : std::string::npos;
    return at == std::string::npos ? "0" : m->body.substr(at + key.size(), m->body.find('\n', at) - at - key.size());
}

httplib::Headers preflightFrom(const std::string& origin, const char* method) {
    return {{"Origin", origin}, {"Access-Control-Request-Method", method},
            {"Access-Control-Request-Headers", "authorization,content-type"}};
}

}  // namespace

TEST(ServerOrigins, AnAllowedOriginReadsTheApiAndOthersGetTodaysAnswers) {
    TempDir dir;
    auto o = testOptions(dir.path + "/server.db");
    o.allowOrigins = {"http://127.0.0.1:5173", kAllowed};
    LocalServer server(o);
    ASSERT_TRUE(server.error.empty()) << server.error;
    auto c = server.client();

    // The preflight before a run is posted, and before a name is put.
    for (const char* method : {"POST", "PUT"}) {
        auto pre = c.Options("/v1/runs", preflightFrom(kAllowed, method));
        ASSERT_TRUE(pre);
        EXPECT_EQ(pre->status, 204);
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), kAllowed);
        EXPECT_EQ(pre->get_header_value_count("Access-Control-Allow-Origin"), 1u);
        EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find(method), std::string::npos);
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Headers"), "Authorization, Content-Type");
        EXPECT_FALSE(pre->get_header_value("Access-Control-Max-Age").empty());
        EXPECT_EQ(pre->get_header_value("Vary"), "Origin");
        EXPECT_FALSE(pre->has_header("Access-Control-Allow-Credentials"));
    }

    // Real calls: a player made, signed in, and a refusal the page must be able to read.
    auto made = c.Post("/v1/players", {{"Origin", kAllowed}}, "", "application/json");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 201);
    const TestPlayer p{json::parse(made->body)["id"], json::parse(made->body)["secret"]};
    httplib::Headers signedIn = p.auth();
    signedIn.emplace("Origin", "http://127.0.0.1:5173");
    auto me = c.Get("/v1/players/me", signedIn);
    auto refused = c.Get("/v1/players/me", {{"Origin", kAllowed}});
    ASSERT_TRUE(me && refused);
    EXPECT_EQ(me->status, 200);
    EXPECT_EQ(refused->status, 401);
    for (const auto* r : {&*made, &*me, &*refused}) {
        EXPECT_TRUE(r->get_header_value("Access-Control-Allow-Origin") == kAllowed ||
                    r->get_header_value("Access-Control-Allow-Origin") == "http://127.0.0.1:5173");
        EXPECT_EQ(r->get_header_value("Access-Control-Expose-Headers"), "Retry-After");
        EXPECT_EQ(r->get_header_value("Vary"), "Origin");
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Credentials"));
    }
    EXPECT_EQ(me->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:5173");

    // Near misses and no Origin at all: the answer of old, and no header for a page to use.
    const std::string before = refusalsOf(c, "origin not allowed");
    EXPECT_EQ(before, "0");
    const std::vector<std::string> others = {"https://evil.example.com", "https://play.example.com.evil.example",
                                             "http://play.example.com", "https://play.example.com:8443",
                                             "https://PLAY.example.com", "null", ""};
    for (const std::string& origin : others) {
        const httplib::Headers from = origin.empty() ? httplib::Headers{} : httplib::Headers{{"Origin", origin}};
        auto pre = c.Options("/v1/runs", preflightFrom(origin, "POST"));
        auto board = c.Get("/v1/boards/high-scores", from);
        ASSERT_TRUE(pre && board) << origin;
        EXPECT_EQ(pre->status, 404) << origin;
        EXPECT_EQ(board->status, 200) << origin;
        EXPECT_FALSE(hasCorsHeader(*pre)) << origin;
        EXPECT_FALSE(hasCorsHeader(*board)) << origin;
    }
    // Each is counted (and logged) once a request: all but the missing one, twice each.
    EXPECT_EQ(refusalsOf(c, "origin not allowed"), std::to_string(2 * (others.size() - 1)));
    // The server's own origin (a page served with --web posts with an Origin) is no refusal.
    const std::string own = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_FALSE(hasCorsHeader(*c.Get("/v1/boards/high-scores", {{"Origin", own}})));
    EXPECT_EQ(refusalsOf(c, "origin not allowed"), std::to_string(2 * (others.size() - 1)));
}

TEST(ServerOrigins, NoneAllowedByDefault) {
    TempDir dir;
    LocalServer server(testOptions(dir.path + "/server.db"));
    ASSERT_TRUE(server.error.empty()) << server.error;
    auto c = server.client();
    auto pre = c.Options("/v1/players", preflightFrom(kAllowed, "POST"));
    auto made = c.Post("/v1/players", {{"Origin", kAllowed}}, "", "application/json");
    ASSERT_TRUE(pre && made);
    EXPECT_EQ(pre->status, 404);
    EXPECT_EQ(made->status, 201);
    for (const auto* r : {&*pre, &*made}) {
        EXPECT_FALSE(hasCorsHeader(*r));
        EXPECT_FALSE(r->has_header("Vary"));
    }
    EXPECT_EQ(refusalsOf(c, "origin not allowed"), "0");
}

TEST(ServerOrigins, OriginsNoBrowserSendsAreRefusedAtStart) {
    const struct {
        const char* origin;
        const char* says;  // "" when it is a good origin
    } cases[] = {
        {"https://play.example.com", ""},
        {"http://127.0.0.1:5173", ""},
        {"http://[::1]:8080", ""},
        {"https://cdn-7.example.co.uk", ""},
        {"*", "every site"},
        {"https://play.example.com/", "no path"},
        {"https://play.example.com/vorsilt/", "no path"},
        {"https://play.example.com?x=1", "no path"},
        {"play.example.com", "scheme://host"},
        {"ftp://play.example.com", "http or https"},
        {"HTTPS://play.example.com", "http or https"},
        {"https://Play.Example.com", "lower case"},
        {"https://", "host is missing"},
        {"https://:8080", "the host"},
        {"https://user@play.example.com", "the host"},
        {"https://play..example.com", "the host"},
        {"https://play.example.com:", "1 to 65535"},
        {"https://play.example.com:0", "1 to 65535"},
        {"https://play.example.com:65536", "1 to 65535"},
        {"https://play.example.com:08080", "1 to 65535"},
        {"https://play.example.com:443", "write https://play.example.com"},
        {"http://play.example.com:80", "write http://play.example.com"},
        {"https://play.example.com, https://b.example.com", "scheme://host"},
    };
    for (const auto& c : cases) {
        const std::string why = vorsilt::server::badOrigin(c.origin);
        if (!*c.says) EXPECT_EQ(why, "") << c.origin;
        else EXPECT_NE(why.find(c.says), std::string::npos) << c.origin << ": " << why;
    }

    // The service refuses to start with one, naming it; from the command line every value
    // of the repeated option is checked (the second here), before anything is opened.
    TempDir dir;
    auto o = testOptions(dir.path + "/server.db");
    o.allowOrigins = {"https://play.example.com/"};
    vorsilt::server::Server direct(o);
    std::string error;
    EXPECT_FALSE(direct.start(error));
    EXPECT_NE(error.find("'https://play.example.com/'"), std::string::npos) << error;
    const std::string log = dir.path + "/serve.log";
    const int status = runProgram({VORSILT_BINARY, "serve", "--listen", "127.0.0.1:0", "--database",
                                   dir.path + "/cli.db", "--web", dir.path + "/no-such-folder", "--allow-origin",
                                   "https://play.example.com", "--allow-origin", "*"},
                                  log);
    std::ifstream in(log);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("vorsilt serve: --allow-origin '*': '*' would let every site"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/cli.db"));
}
