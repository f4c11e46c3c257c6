#pragma once
#include <string>

// Value of an environment variable as UTF-8; empty when unset.
std::string getEnv(const char* name);
