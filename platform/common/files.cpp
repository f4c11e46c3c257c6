#include "platform/files.h"

#include "platform/paths.h"
#include "platform/process.h"

#include <algorithm>
#include <atomic>
#include <charconv>

namespace {
constexpr std::string_view kTemporaryMark = ".tmp";

bool allDigits(const std::filesystem::path::string_type& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](auto c) { return c >= '0' && c <= '9'; });
}

void walkBelow(const std::filesystem::path& root, const std::filesystem::path& relative,
               const std::function<void(const std::filesystem::path&, EntryKind)>& visit) {
    auto entries = listDirectory(relative.empty() ? root : root / relative);
    if (!entries) return;
    for (const DirEntry& e : *entries) {
        const auto child = relative.empty() ? e.name : relative / e.name;
        if (e.kind == EntryKind::directory) {
            walkBelow(root, child, visit);
        } else {
            visit(child, e.kind);
        }
    }
}

void removeContents(const std::filesystem::path& dir) {
    auto entries = listDirectory(dir);
    if (!entries) return;
    for (const DirEntry& e : *entries) {
        if (e.kind == EntryKind::directory) removeContents(dir / e.name);
        (void)removeEntry(dir / e.name, e.kind);
    }
}
}  // namespace

std::filesystem::path durableTemporaryName(const std::filesystem::path& target,
                                           unsigned long processId) {
    // Unique among the writers of this process at the same moment.
    static std::atomic<unsigned> counter{0};
    auto p = target;
    p += std::string(kTemporaryMark) + std::to_string(processId) + "-" + std::to_string(counter++);
    return p;
}

std::optional<std::filesystem::path> durableTargetOf(const std::filesystem::path& name) {
    // In the system's own characters: a wide name need not fit the narrow code page.
    using Text = std::filesystem::path::string_type;
    const Text file = name.filename().native();
    const Text mark = std::filesystem::path(kTemporaryMark).native();
    const auto at = file.rfind(mark);
    if (at == Text::npos || at == 0) return std::nullopt;
    const Text suffix = file.substr(at + mark.size());
    const auto dash = suffix.find(std::filesystem::path::value_type('-'));
    if (dash == Text::npos || !allDigits(suffix.substr(0, dash)) ||
        !allDigits(suffix.substr(dash + 1)))
        return std::nullopt;
    return name.parent_path() / std::filesystem::path(file.substr(0, at));
}

bool pathExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

Result<EntryKind> targetKind(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return fail("stat " + pathToUtf8(path) + ": no such file");
    return std::filesystem::is_directory(status) ? EntryKind::directory : EntryKind::file;
}

Result<std::filesystem::path> resolvedPath(const std::filesystem::path& path) {
    std::error_code ec;
    auto resolved = std::filesystem::canonical(path, ec);
    if (ec) return fail("resolve " + pathToUtf8(path) + ": " + ec.message());
    return resolved;
}

Result<void> removeFile(const std::filesystem::path& path) {
    std::error_code ec;
    // A missing file is no failure here: remove() reports it as false, not as an error.
    std::filesystem::remove(path, ec);
    if (ec) return fail("remove " + pathToUtf8(path) + ": " + ec.message());
    return {};
}

std::optional<unsigned long> durableWriterOf(const std::filesystem::path& name) {
    if (!durableTargetOf(name)) return std::nullopt;
    using Text = std::filesystem::path::string_type;
    const Text file = name.filename().native();
    const Text mark = std::filesystem::path(kTemporaryMark).native();
    unsigned long long id = 0;
    for (auto at = file.rfind(mark) + mark.size(); at < file.size() && file[at] != '-'; ++at) {
        id = id * 10 + static_cast<unsigned>(file[at] - '0');
        if (id > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<unsigned long>(id);
}

void removeLeftoverTemporaries(const std::filesystem::path& dir,
                               const std::filesystem::path& target) {
    auto entries = listDirectory(dir);
    if (!entries) return;
    for (const DirEntry& e : *entries) {
        if (e.kind != EntryKind::file) continue;
        const auto writer = durableWriterOf(e.name);
        if (!writer) continue;
        if (!target.empty() && durableTargetOf(e.name) != target) continue;
        if (*writer == currentProcessId() || !processRunning(*writer))
            (void)removeEntry(dir / e.name, e.kind);
    }
}

void walkFiles(const std::filesystem::path& root,
               const std::function<void(const std::filesystem::path&, EntryKind)>& visit) {
    walkBelow(root, {}, visit);
}

void removeTree(const std::filesystem::path& dir) {
    auto kind = entryKind(dir);
    if (!kind) return;
    if (*kind == EntryKind::directory) removeContents(dir);
    (void)removeEntry(dir, *kind);
}
