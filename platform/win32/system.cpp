#include "platform/system.h"

std::string_view osName() { return "windows"; }
