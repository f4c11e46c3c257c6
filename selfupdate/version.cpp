#include "selfupdate/version.h"

#include <array>
#include <cstdint>
#include <limits>

namespace {
std::int64_t partValue(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    bool saturated = false;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        const int digit = c - '0';
        if (value > (kMax - digit) / 10) saturated = true;
        if (!saturated) value = value * 10 + digit;
    }
    if (saturated) return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    return negative ? -value : value;
}

std::array<std::int64_t, 3> versionParts(std::string_view text) {
    if (text.starts_with('v')) text.remove_prefix(1);
    std::array<std::int64_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = text.find('.');
        parts[i] = partValue(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}
}  // namespace

bool newerVersion(std::string_view candidate, std::string_view current) {
    const auto a = versionParts(candidate);
    const auto b = versionParts(current);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return false;
}
