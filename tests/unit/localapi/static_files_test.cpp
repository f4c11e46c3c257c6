#include "localapi/static_files.h"

#include "localapi/page_policy.h"

#include "deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {
const std::string kData = "0123456789abcdefghij";  // 20 bytes
const EmbeddedFile kFiles[] = {
    {"index.html", "<html>"}, {"app.js", kData}, {"models/kid.txt", "m"}};

Response get(const std::string& path, const std::string& range = "") {
    StaticFiles files(kFiles, "https://play.example");
    Request req;
    req.method = "GET";
    req.path = path;
    if (!range.empty()) req.headers.emplace_back("Range", range);
    Response res;
    files.serve(req, res);
    return res;
}

std::string header(const Response& res, const std::string& name) {
    for (const auto& [k, v] : res.headers)
        if (k == name) return v;
    return {};
}

TEST(StaticFiles, ServesIndexFilesAndNothingElse) {
    EXPECT_EQ(get("/").content(), "<html>");
    EXPECT_EQ(header(get("/"), "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(header(get("/app.js"), "Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(get("/models/kid.txt").content(), "m");
    for (const char* missing :
         {"/nope", "/models", "/models/", "/app.js/", "//app.js", "/../app.js"})
        EXPECT_EQ(get(missing).status, 404) << missing;
}

struct RangeCase {
    const char* range;
    int status;
    const char* body;
    const char* contentRange;
};

class RangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeTest, AnswersSingleRanges) {
    const auto& c = GetParam();
    Response res = get("/app.js", c.range);
    EXPECT_EQ(res.status, c.status);
    if (c.status != 416) {
        EXPECT_EQ(res.content(), c.body);
    }
    EXPECT_EQ(header(res, "Content-Range"), c.contentRange);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeTest,
    testing::Values(RangeCase{"bytes=0-9", 206, "0123456789", "bytes 0-9/20"},
                    RangeCase{"bytes=15-", 206, "fghij", "bytes 15-19/20"},
                    RangeCase{"bytes=-5", 206, "fghij", "bytes 15-19/20"},
                    RangeCase{"bytes=-50", 206, "0123456789abcdefghij", "bytes 0-19/20"},
                    RangeCase{"bytes=10-100", 206, "abcdefghij", "bytes 10-19/20"},
                    RangeCase{"bytes=20-", 416, "", "bytes */20"},
                    RangeCase{"bytes=-0", 416, "", "bytes */20"},
                    // Malformed or multiple ranges get the whole file.
                    RangeCase{"bytes=5-2", 200, "0123456789abcdefghij", ""},
                    RangeCase{"bytes=0-1,5-6", 200, "0123456789abcdefghij", ""},
                    RangeCase{"items=0-1", 200, "0123456789abcdefghij", ""}));

std::string gzip(const std::string& plain) {
    return deflateWith(plain, 16 + MAX_WBITS);
}

TEST(StaticFiles, AGzippedFileGoesOutAsStoredOnlyToAClientThatTakesGzip) {
    const std::string plain = "model " + std::string(200, 'x');
    const std::string packed = gzip(plain);
    const EmbeddedFile files[] = {{"models/a.txt", packed, true, plain.size()}};
    StaticFiles served(files, "https://play.example");
    const struct {
        const char* acceptEncoding;
        const char* range;
        bool packed;
        const char* body;
    } cases[] = {
        {"gzip, deflate, br", "", true, ""},
        {"GZIP;q=0.5", "", true, ""},
        {"*", "", true, ""},
        {"br, x-gzip", "", true, ""},
        {"", "", false, ""},
        {"identity", "", false, ""},
        {"gzip;q=0", "", false, ""},
        {"gzip;q=0.000, *", "", false, ""},
        {"*;q=0", "", false, ""},
        {"deflate", "", false, ""},
        {"gzipx", "", false, ""},
        // ranges count in the file's own bytes
        {"gzip", "bytes=0-4", false, "model"},
    };
    for (const auto& c : cases) {
        Request req;
        req.method = "GET";
        req.path = "/models/a.txt";
        if (*c.acceptEncoding) req.headers.emplace_back("Accept-Encoding", c.acceptEncoding);
        if (*c.range) req.headers.emplace_back("Range", c.range);
        Response res;
        served.serve(req, res);
        EXPECT_EQ(header(res, "Vary"), "Accept-Encoding");
        EXPECT_EQ(header(res, "Content-Encoding"), c.packed ? "gzip" : "") << c.acceptEncoding;
        EXPECT_EQ(res.content(), c.packed  ? packed
                                 : *c.body ? std::string(c.body)
                                           : plain)
            << c.acceptEncoding;
        EXPECT_EQ(res.status, *c.range ? 206 : 200);
    }
    // Files kept plain never carry Vary.
    EXPECT_EQ(header(get("/app.js"), "Vary"), "");
}

TEST(ContentType, FollowsTheExtension) {
    EXPECT_EQ(contentTypeFor("hero.jpg"), "image/jpeg");
    EXPECT_EQ(contentTypeFor("icon-192.PNG"), "image/png");
    EXPECT_EQ(contentTypeFor("manifest.webmanifest"), "application/manifest+json");
    EXPECT_EQ(contentTypeFor("models/kid.txt"), "text/plain; charset=utf-8");
    EXPECT_EQ(contentTypeFor("fonts/rubik.woff2"), "font/woff2");
    EXPECT_EQ(contentTypeFor("dir.d/noext"), "application/octet-stream");
}

TEST(PagePolicy, HashesEachInlineBlockButNotLoadedScripts) {
    const InlineHashes h = inlineHashes(
        "<STYLE>body{}</style><script type=\"module\" src=\"./app.js\"></script>"
        "<script>\nlet a=1;\n</script><styles></styles>");
    EXPECT_EQ(h.styles,
              std::vector<std::string>{"'sha256-fJgEClQWV1hGkK4qHMO0KotTsVnMYMXTq7/suurGyUo='"});
    EXPECT_EQ(h.scripts,
              std::vector<std::string>{"'sha256-mfs+YdeyfJA1skxh0Ti3TDlj0g63V3LX/BfhLWDTze0='"});
    EXPECT_TRUE(inlineHashes("<style>never closed").styles.empty());
}

TEST(PagePolicy, EveryAnswerCarriesTheProtectionHeadersAndFramesAreRefused) {
    const EmbeddedFile files[] = {{"index.html", "<style>body{}</style>"}, {"app.js", "x"}};
    StaticFiles served(files, "http://127.0.0.1:47300");
    const std::string page = "'sha256-fJgEClQWV1hGkK4qHMO0KotTsVnMYMXTq7/suurGyUo='";
    const struct {
        const char* path;
        const char* dest;
        int status;
        bool pageHashes;
    } cases[] = {
        {"/", "", 200, true},
        {"/index.html", "document", 200, true},
        {"/app.js", "script", 200, false},
        {"/nope", "", 404, false},
        {"/", "iframe", 403, true},
        {"/", "frame", 403, true},
        {"/app.js", "iframe", 403, false},
    };
    for (const auto& c : cases) {
        Request req{.method = "GET", .path = c.path};
        if (*c.dest) req.headers.emplace_back("Sec-Fetch-Dest", c.dest);
        Response res;
        served.serve(req, res);
        EXPECT_EQ(res.status, c.status) << c.path << " " << c.dest;
        const std::string csp = header(res, "Content-Security-Policy");
        EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
        EXPECT_NE(csp.find("connect-src 'self' http://127.0.0.1:47300;"), std::string::npos) << csp;
        EXPECT_EQ(csp.find("style-src 'self' " + page + ";") != std::string::npos, c.pageHashes)
            << csp;
        EXPECT_EQ(csp.find("unsafe"), std::string::npos) << csp;
        EXPECT_EQ(header(res, "X-Frame-Options"), "DENY");
        EXPECT_EQ(header(res, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(header(res, "Referrer-Policy"), "no-referrer");
    }
}
}  // namespace
