#include "auth/api.h"

#include "localapi/answers.h"
#include "localapi/json.h"
#include "platform/random.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::size_t kBodyLimit = 4096;

struct SignInResult {
    std::string token;
    std::string error;
};

struct PostedResult {
    SignInResult result;
    std::string state;
};

Result<PostedResult> decodeResult(std::string_view body) {
    if (body.empty()) return fail("empty body");
    const Json object = TRY(decodeObject(body));
    auto token = TRY(textMember(object, "token"));
    auto error = TRY(textMember(object, "error"));
    auto state = TRY(textMember(object, "state"));
    return PostedResult{{std::move(token), std::move(error)}, std::move(state)};
}

// Time independent of where the texts first differ, so a page that guesses
// cannot learn the secret a byte at a time.
bool sameSecret(std::string_view a, std::string_view b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

bool pending(const SignIn& s, Clock::Instant now) {
    return s.loginStart && now - *s.loginStart <= kSignInWindow;
}
}  // namespace

std::string signInAddress(const std::string& serverUrl, int port, std::string_view state) {
    std::string base = serverUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/auth/discord?port=" + std::to_string(port) + "&state=" + std::string(state);
}

Result<std::string> newSignInState() {
    const std::string bytes = TRY(secureRandomBytes(kStateBytes));
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

void beginSignIn(SignIn& signIn, Clock::Instant now, std::string state) {
    std::lock_guard g(signIn.lock);
    signIn.loginStart = now;
    signIn.state = std::move(state);
    signIn.token.clear();
    signIn.error.clear();
}

void apiLogin(AuthContext& ctx, const Request&, Response& res) {
    auto state = newSignInState();
    if (!state) return errorAnswer(res, 500, "לא ניתן להתחיל התחברות: " + state.error().message);
    beginSignIn(ctx.signIn, ctx.clock.now(), *state);
    ctx.openBrowser(signInAddress(ctx.serverUrl, ctx.port, *state));
    noContent(res);
}

void apiAuthToken(AuthContext& ctx, const Request& req, Response& res) {
    auto result = decodeResult(req.readBody(kBodyLimit));
    if (!result) return errorAnswer(res, 400, "bad");
    // Held to the end of the answer, so the pending test, the limits and the store are one step.
    std::lock_guard g(ctx.signIn.lock);
    if (!pending(ctx.signIn, ctx.clock.now())) return errorAnswer(res, 409, "no login pending");
    // Only the browser this sign-in was started in knows the secret; a page
    // of another site that sends its own result here is turned away.
    if (!sameSecret(result->state, ctx.signIn.state))
        return errorAnswer(res, 403, "state mismatch");
    auto& [token, error] = result->result;
    if (token.size() > kTokenLimit || error.size() > kErrorLimit)
        return errorAnswer(res, 400, "bad");
    ctx.signIn.token = std::move(token);
    ctx.signIn.error = std::move(error);
    ctx.signIn.loginStart.reset();
    ctx.signIn.state.clear();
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
