#include "install/paths.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace {
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool absoluteText(std::string_view p) {
    if (p.front() == '/') return true;
    if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) return true;
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
           isSeparator(p[2]);
}

// Windows opens these as devices in every folder, whatever the extension.
bool deviceName(std::string_view part) {
    std::string_view stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    if (stem.size() != 3 && stem.size() != 4) return false;
    std::string upper(stem);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end()) return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}
}  // namespace

std::optional<std::filesystem::path> gamePath(std::string_view manifestPath) {
    if (manifestPath.empty() || manifestPath.find("..") != std::string_view::npos ||
        absoluteText(manifestPath))
        return std::nullopt;
    // Joined as text and made a path once: releases of many files are checked often.
    std::string joined;
    std::size_t start = 0;
    while (start <= manifestPath.size()) {
        const auto end = std::min(manifestPath.find_first_of("/\\", start), manifestPath.size());
        const std::string_view part = manifestPath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // The system would end the name at a NUL ("config.json\0x" is config.json);
        // no control character belongs in a file name.
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return std::nullopt;
        if (deviceName(part)) return std::nullopt;
        // "C:x" is a name on POSIX but leaves the folder on Windows.
        if (part.find(':') != std::string_view::npos) {
            const auto piece = pathFromUtf8(part);
            if (piece.has_root_name() || piece.has_root_directory()) return std::nullopt;
        }
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    if (joined.empty()) return std::nullopt;
    return pathFromUtf8(joined).make_preferred();
}
