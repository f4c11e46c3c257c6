#include "auth/api.h"

#include "localapi/answers.h"
#include "localapi/json.h"

#include <utility>

namespace {
constexpr std::size_t kBodyLimit = 4096;

struct SignInResult {
    std::string token;
    std::string error;
};

Result<SignInResult> decodeResult(std::string_view body) {
    if (body.empty()) return fail("empty body");
    const Json object = TRY(decodeObject(body));
    auto token = TRY(textMember(object, "token"));
    auto error = TRY(textMember(object, "error"));
    return SignInResult{std::move(token), std::move(error)};
}

bool pending(const SignIn& s, Clock::Instant now) {
    return s.loginStart && now - *s.loginStart <= kSignInWindow;
}
}  // namespace

std::string signInAddress(const std::string& serverUrl, int port) {
    std::string base = serverUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/auth/discord?port=" + std::to_string(port);
}

void beginSignIn(SignIn& signIn, Clock::Instant now) {
    std::lock_guard g(signIn.lock);
    signIn.loginStart = now;
    signIn.token.clear();
    signIn.error.clear();
}

void apiLogin(AuthContext& ctx, const Request&, Response& res) {
    beginSignIn(ctx.signIn, ctx.clock.now());
    ctx.openBrowser(signInAddress(ctx.serverUrl, ctx.port));
    noContent(res);
}

void apiAuthToken(AuthContext& ctx, const Request& req, Response& res) {
    auto result = decodeResult(req.readBody(kBodyLimit));
    if (!result) return errorAnswer(res, 400, "bad");
    // Held to the end of the answer, so the pending test, the limits and the store are one step.
    std::lock_guard g(ctx.signIn.lock);
    if (!pending(ctx.signIn, ctx.clock.now())) return errorAnswer(res, 409, "no login pending");
    if (result->token.size() > kTokenLimit || result->error.size() > kErrorLimit)
        return errorAnswer(res, 400, "bad");
    ctx.signIn.token = std::move(result->token);
    ctx.signIn.error = std::move(result->error);
    ctx.signIn.loginStart.reset();
    noContent(res);
}

void apiAuthPoll(AuthContext& ctx, const Request&, Response& res) {
    SignInResult taken;
    {
        std::lock_guard g(ctx.signIn.lock);
        taken.token = std::exchange(ctx.signIn.token, {});
        taken.error = std::exchange(ctx.signIn.error, {});
    }
    writeJSON(res, Json{{"error", taken.error}, {"token", taken.token}});
}
