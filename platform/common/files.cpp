#include "platform/files.h"

namespace {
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
