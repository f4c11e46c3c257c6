#include "install/partials.h"

#include "install/paths.h"
#include "platform/files.h"

#include <unordered_set>

namespace {
// Every name the release gives a file or a folder.
std::unordered_set<std::string> releaseNames(const Manifest& release) {
    std::unordered_set<std::string> names;
    if (!release.files) return names;
    for (const FileEntry& f : *release.files) {
        auto relative = gamePath(f.path);
        if (!relative) continue;
        for (auto p = *relative; !p.empty(); p = p.parent_path())
            if (!names.insert(nameKey(p)).second) break;
    }
    return names;
}
}  // namespace

std::filesystem::path plainPartialName(const std::filesystem::path& target) {
    auto p = target;
    p += ".part";
    return p;
}

PartialNames::PartialNames(const Manifest& release, const FileList& needed) {
    auto taken = releaseNames(release);
    std::unordered_set<std::string> seen;
    std::vector<std::filesystem::path> clashing;
    for (const FileEntry& f : needed) {
        auto relative = gamePath(f.path);
        if (!relative || !seen.insert(nameKey(*relative)).second) continue;
        if (!taken.insert(nameKey(plainPartialName(*relative))).second)
            clashing.push_back(*relative);
    }
    for (const auto& relative : clashing) {
        const std::string key = nameKey(relative);
        for (unsigned n = 1;; ++n) {
            auto candidate = relative;
            candidate += "." + std::to_string(n) + ".part";
            if (!taken.insert(nameKey(candidate)).second) continue;
            moved_.emplace(key, std::move(candidate));
            break;
        }
    }
}

std::filesystem::path PartialNames::of(const std::filesystem::path& relative) const {
    if (auto it = moved_.find(nameKey(relative)); it != moved_.end()) return it->second;
    return plainPartialName(relative);
}
