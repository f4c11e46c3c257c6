#pragma once
#include <string_view>

// The page that ends a Discord sign-in in the browser and hands the result to the launcher.
std::string_view authDonePage();
