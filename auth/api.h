#pragma once
// The sign-in endpoints.
#include "auth/signin.h"
#include "localapi/http.h"
#include "platform/clock.h"
#include "platform/error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct AuthContext {
    SignIn& signIn;
    Clock& clock;
    std::string serverUrl;
    // Known once serving has started.
    const std::uint16_t& port;
    std::function<void(const std::string& url)> openBrowser;
};

// Starts a sign-in (a waiting result is discarded) and opens the browser at it.
void apiLogin(AuthContext& ctx, const Request& req, Response& res);
// The completion page hands over the result of a pending sign-in.
void apiAuthToken(AuthContext& ctx, const Request& req, Response& res);
// Hands the waiting result to the interface once.
void apiAuthPoll(AuthContext& ctx, const Request& req, Response& res);

// "<server>/auth/discord?port=<port>&state=<state>", where the browser starts the sign-in.
std::string signInAddress(const std::string& serverUrl, int port, std::string_view state);

// A fresh one-time secret for a sign-in: 128 random bits as 32 hexadecimal digits.
Result<std::string> newSignInState();

// The part of apiLogin before the browser opens.
void beginSignIn(SignIn& signIn, Clock::Instant now, std::string state);
