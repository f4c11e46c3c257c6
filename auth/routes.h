#pragma once
#include "host/app.h"
#include "host/http.h"
#include "host/router.h"

#include <string>

void addAuthRoutes(Router& routes, App& app);

// Starts a sign-in (a waiting result is discarded) and opens the browser at it.
void apiLogin(App& app, const Request& req, Response& res);
// The completion page hands over the result of a pending sign-in.
void apiAuthToken(App& app, const Request& req, Response& res);
// Hands the waiting result to the interface once.
void apiAuthPoll(App& app, const Request& req, Response& res);

// "<server>/auth/discord?port=<port>", where the browser starts the sign-in.
std::string signInAddress(const std::string& serverUrl, int port);

// The part of apiLogin before the browser opens.
void beginSignIn(SignIn& signIn, Clock::Instant now);
