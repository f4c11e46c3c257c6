#pragma once
// Fuzz input read as a request, one field per line.
#include "localapi/http.h"

#include <string>
#include <string_view>

// Calls `field(n, text)` for each line of `input`, numbered from 0.
template <class Field>
void forEachLine(std::string_view input, Field&& field) {
    for (int n = 0; !input.empty(); ++n) {
        const auto end = input.find('\n');
        field(n, input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
}

// A "name:value" line as a header; a line without ':' is left out.
inline void addHeaderLine(Request& req, std::string_view line) {
    if (auto colon = line.find(':'); colon != std::string_view::npos)
        req.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(line.substr(colon + 1)));
}
