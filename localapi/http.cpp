#include "localapi/http.h"

#include "platform/text.h"

#include <algorithm>

std::string_view Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (equalFolded(k, name)) return v;
    return {};
}

bool Request::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalFolded(h.first, name); });
}

void Response::setHeader(std::string name, std::string value) {
    for (auto& [k, v] : headers) {
        if (equalFolded(k, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}
