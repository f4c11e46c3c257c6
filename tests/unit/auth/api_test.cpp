#include "auth/api.h"
#include "fake_clock.h"
#include "localapi/json.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace {
Request jsonPost(std::string body) {
    Request req{.method = "POST", .path = "/api/auth-token"};
    req.readBody = [body = std::move(body)](std::size_t limit) { return body.substr(0, limit); };
    return req;
}

const std::string kState = "00112233445566778899aabbccddeeff";

std::string tokenBody(const std::string& token, const std::string& error = "",
                      const std::string& state = kState) {
    return encodeJSON(Json{{"token", token}, {"error", error}, {"state", state}});
}

class SignInTest : public testing::Test {
protected:
    FakeClock clock;
    SignIn signIn;
    const std::uint16_t port = 47200;
    AuthContext ctx{
        .signIn = signIn, .clock = clock, .serverUrl = "http://127.0.0.1:47300", .port = port};

    void login() { beginSignIn(signIn, clock.now(), kState); }

    Response offer(const std::string& body) {
        Response res;
        apiAuthToken(ctx, jsonPost(body), res);
        return res;
    }

    Json poll() {
        Response res;
        apiAuthPoll(ctx, Request{.method = "POST"}, res);
        EXPECT_EQ(res.status, 200);
        // Exactly these two members, in this order.
        EXPECT_TRUE(res.body.starts_with("{\"error\":")) << res.body;
        return Json::parse(res.body);
    }
};

void expectAnswer(const Response& res, int status, const char* message) {
    EXPECT_EQ(res.status, status);
    EXPECT_EQ(res.body, std::string(message) + "\n");
}

TEST_F(SignInTest, PollBeforeAnySignInAnswersEmptyTexts) {
    EXPECT_EQ(poll(), (Json{{"error", ""}, {"token", ""}}));
}

TEST_F(SignInTest, AcceptedResultIsHandedOutToOnePollOnly) {
    login();
    clock.sleep(10s);
    const std::string token(40, 't');
    EXPECT_EQ(offer(tokenBody(token)).status, 204);
    EXPECT_EQ(poll(), (Json{{"error", ""}, {"token", token}}));
    EXPECT_EQ(poll(), (Json{{"error", ""}, {"token", ""}}));
}

TEST_F(SignInTest, WindowIsSixHundredSecondsInclusive) {
    struct Case {
        Clock::Duration after;
        int status;
    };
    for (const Case c : {Case{600s, 204}, Case{600s + 1ns, 409}, Case{0s, 204}, Case{3600s, 409}}) {
        login();
        clock.sleep(c.after);
        const Response res = offer(tokenBody("abc"));
        EXPECT_EQ(res.status, c.status) << c.after.count();
        if (c.status == 409) expectAnswer(res, 409, "no login pending");
        poll();
    }
}

TEST_F(SignInTest, NoLoginMeansNothingPending) {
    expectAnswer(offer(tokenBody("abc")), 409, "no login pending");
    EXPECT_EQ(poll()["token"], "");
}

TEST_F(SignInTest, LengthLimitsLeaveTheSignInPending) {
    struct Case {
        std::size_t tokenBytes;
        std::size_t errorBytes;
        int status;
    };
    for (const Case c : {Case{512, 0, 204}, Case{513, 0, 400}, Case{0, 64, 204}, Case{0, 65, 400},
                         Case{512, 64, 204}}) {
        login();
        const std::string token(c.tokenBytes, 'a');
        const std::string error(c.errorBytes, 'e');
        EXPECT_EQ(offer(tokenBody(token, error)).status, c.status)
            << c.tokenBytes << "/" << c.errorBytes;
        if (c.status == 400) {
            // Still pending: a proper result within the window is taken.
            EXPECT_EQ(offer(tokenBody("ok")).status, 204);
            EXPECT_EQ(poll(), (Json{{"error", ""}, {"token", "ok"}}));
        } else {
            EXPECT_EQ(poll(), (Json{{"error", error}, {"token", token}}));
        }
    }
}

TEST_F(SignInTest, LengthsCountUtf8BytesAfterDecoding) {
    login();
    // 256 two-byte letters written as escapes: 512 bytes once decoded.
    std::string escaped;
    for (int i = 0; i < 256; ++i) escaped += "\\u05d0";
    const std::string state = ",\"state\":\"" + kState + "\"}";
    EXPECT_EQ(offer("{\"token\":\"" + escaped + "\",\"error\":\"\"" + state).status, 204);
    login();
    EXPECT_EQ(offer("{\"token\":\"" + escaped + "x\",\"error\":\"\"" + state).status, 400);
}

TEST_F(SignInTest, UndecodableBodiesAreRefusedAndChangeNothing) {
    login();
    const std::string longPad(5000, ' ');
    for (const std::string& body : {std::string(), std::string("{"), std::string("not json"),
                                    std::string("[1]"), std::string("{\"token\":5}"),
                                    std::string("{\"error\":true}"), std::string("{\"state\":1}"),
                                    // cut off by the 4,096-byte limit
                                    "{\"token\":\"a\"," + longPad + "\"error\":\"\"}"}) {
        expectAnswer(offer(body), 400, "bad");
    }
    EXPECT_EQ(offer(tokenBody("still")).status, 204);
    EXPECT_EQ(poll()["token"], "still");
}

TEST_F(SignInTest, MembersMatchWithoutCaseAndStoreAsReceived) {
    login();
    EXPECT_EQ(
        offer("{\"TOKEN\":\"  spaced  \",\"Error\":\"x\",\"other\":1,\"State\":\"" + kState + "\"}")
            .status,
        204);
    EXPECT_EQ(poll(), (Json{{"error", "x"}, {"token", "  spaced  "}}));
    login();
    EXPECT_EQ(offer("{\"state\":\"" + kState + "\"}").status, 204);
    EXPECT_EQ(poll(), (Json{{"error", ""}, {"token", ""}}));
}

TEST_F(SignInTest, SecondPostAfterOneLoginLeavesTheFirstResult) {
    login();
    EXPECT_EQ(offer(tokenBody("first")).status, 204);
    expectAnswer(offer(tokenBody("", "failed")), 409, "no login pending");
    EXPECT_EQ(poll(), (Json{{"error", ""}, {"token", "first"}}));
}

TEST_F(SignInTest, NewLoginDiscardsWaitingResultAndRestartsWindow) {
    login();
    EXPECT_EQ(offer(tokenBody("first")).status, 204);
    clock.sleep(500s);
    login();
    EXPECT_EQ(poll(), (Json{{"error", ""}, {"token", ""}}));
    clock.sleep(599s);
    EXPECT_EQ(offer(tokenBody("second")).status, 204);
    EXPECT_EQ(poll()["token"], "second");
}

TEST_F(SignInTest, OnlyTheSecretOfThePendingSignInIsAccepted) {
    const std::string other = "ffeeddccbbaa99887766554433221100";
    for (const std::string& wrong :
         {std::string(), other, kState.substr(0, 31), kState + "0", kState.substr(0, 31) + "E"}) {
        login();
        expectAnswer(offer(tokenBody("planted", "", wrong)), 403, "state mismatch");
        // Still pending for the player's own browser.
        EXPECT_EQ(offer(tokenBody("own")).status, 204) << wrong;
        EXPECT_EQ(poll()["token"], "own");
    }
    // Accepted once: the same secret does not open a second hand-over.
    login();
    EXPECT_EQ(offer(tokenBody("first")).status, 204);
    expectAnswer(offer(tokenBody("again")), 409, "no login pending");
    // A new login has a new secret; the old one is refused.
    beginSignIn(signIn, clock.now(), other);
    expectAnswer(offer(tokenBody("stale")), 403, "state mismatch");
    EXPECT_EQ(poll()["token"], "");
}

TEST(SignInStateTest, EachSignInGetsFresh128BitHex) {
    const auto a = newSignInState();
    const auto b = newSignInState();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos) << *a;
    EXPECT_NE(*a, *b);
}

TEST(SignInAddressTest, NamesThePortAndStateAfterTheServerBase) {
    EXPECT_EQ(signInAddress("https://play.example", 47203, "ab12"),
              "https://play.example/auth/discord?port=47203&state=ab12");
    EXPECT_EQ(signInAddress("https://play.example//", 47200, "ab12"),
              "https://play.example/auth/discord?port=47200&state=ab12");
}
}  // namespace
