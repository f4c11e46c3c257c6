#include "auth/routes.h"

#include "host/answers.h"
#include "host/guard.h"
#include "host/window.h"

namespace {
constexpr std::size_t kBodyLimit = 4096;

struct SignInResult {
    std::string token;
    std::string error;
};

Result<SignInResult> decodeResult(std::string_view body) {
    if (body.empty()) return fail("empty body");
    auto object = decodeObject(body);
    if (!object) return std::unexpected(object.error());
    auto token = textMember(*object, "token");
    if (!token) return std::unexpected(token.error());
    auto error = textMember(*object, "error");
    if (!error) return std::unexpected(error.error());
    return SignInResult{std::move(*token), std::move(*error)};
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

void apiLogin(App& app, const Request&, Response& res) {
    beginSignIn(app.signIn, app.clock.now());
    openDefaultBrowser(signInAddress(app.config.serverUrl, app.config.port));
    noContent(res);
}

void apiAuthToken(App& app, const Request& req, Response& res) {
    auto result = decodeResult(req.readBody(kBodyLimit));
    if (!result) return errorAnswer(res, 400, "bad");
    // Held to the end of the answer, so the pending test, the limits and the store are one step.
    std::lock_guard g(app.signIn.lock);
    if (!pending(app.signIn, app.clock.now())) return errorAnswer(res, 409, "no login pending");
    if (result->token.size() > kTokenLimit || result->error.size() > kErrorLimit)
        return errorAnswer(res, 400, "bad");
    app.signIn.token = std::move(result->token);
    app.signIn.error = std::move(result->error);
    app.signIn.loginStart.reset();
    noContent(res);
}

void apiAuthPoll(App& app, const Request&, Response& res) {
    SignInResult taken;
    {
        std::lock_guard g(app.signIn.lock);
        taken.token = std::exchange(app.signIn.token, {});
        taken.error = std::exchange(app.signIn.error, {});
    }
    writeJSON(res, Json{{"error", taken.error}, {"token", taken.token}});
}

void addAuthRoutes(Router& routes, App& app) {
    routes.add("/api/login",
               post([&app](const Request& req, Response& res) { apiLogin(app, req, res); }));
    routes.add("/api/auth-token",
               post([&app](const Request& req, Response& res) { apiAuthToken(app, req, res); }));
    routes.add("/api/auth-poll",
               post([&app](const Request& req, Response& res) { apiAuthPoll(app, req, res); }));
}
