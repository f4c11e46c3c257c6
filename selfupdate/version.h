#pragma once
#include <string_view>

// True when `candidate` is a later launcher version than `current`: the first
// three dot-separated parts compare as signed integers (anything else counts
// as 0), after one leading lower-case "v" is dropped.
bool newerVersion(std::string_view candidate, std::string_view current);
