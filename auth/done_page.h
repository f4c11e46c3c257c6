#pragma once
#include <string_view>

// The page that ends a Discord sign-in in the browser and hands the result to the launcher.
std::string_view authDonePage();

struct Request;

// Whether a request for the completion page may be served: only as a top-level
// page, and not from a page of a foreign site where the browser names it.
bool doneNavigationAllowed(const Request& req, std::string_view serverUrl);
