#pragma once
#include <string_view>

// The system's name as the state report gives it: "windows" or "linux".
std::string_view osName();
