#include "install/placer.h"

#include "platform/files.h"

#include <iterator>
#include <system_error>

namespace {
// Flushes the batch, then renames it in order up to the first failure: its
// index and error. The items stay where they are until the batch is finished.
std::optional<std::pair<std::size_t, Error>> place(std::vector<Placer::Item>& batch,
                                                   PlacementLog* log) {
    std::vector<OutputFile*> files;
    files.reserve(batch.size());
    for (auto& item : batch) files.push_back(&item.file.file);
    const auto flushed = OutputFile::flushAll(files);
    std::optional<std::pair<std::size_t, Error>> failure;
    std::vector<FileEntry> placed;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        auto renamed = flushed[i] ? renameVerified(batch[i].file) : flushed[i];
        if (!renamed) {
            failure.emplace(i, renamed.error());
            break;
        }
        placed.push_back(batch[i].entry);
    }
    if (log) log->add(placed);
    return failure;
}
}  // namespace

Result<void> renameVerified(VerifiedFile& verified) {
    verified.file.close();
    auto placed = replaceFile(verified.part, verified.target, RenameWait::nextFlush);
    if (placed) return placed;
    // What a rename cannot replace (a read-only file on Windows, an empty
    // directory left by an older release) goes first, as what it is.
    const auto kind = entryKind(verified.target);
    if (!kind || !removeEntry(verified.target, *kind)) return placed;
    return replaceFile(verified.part, verified.target, RenameWait::nextFlush);
}

void Placer::add(Item item) {
    bytes_ += item.entry.size;
    held_.insert(nameKey(item.file.target));
    filling_.push_back(std::move(item));
}

void Placer::start() {
    flying_ = std::move(filling_);
    filling_.clear();
    bytes_ = 0;
    idle_ = false;
    try {
        task_ = std::thread([this] {
            failure_ = place(flying_, log_);
            idle_ = true;
        });
    } catch (const std::system_error&) {
        failure_ = place(flying_, log_);
        idle_ = true;
    }
}

std::optional<Placer::Unplaced> Placer::finish() {
    if (task_.joinable()) task_.join();
    for (const Item& item : flying_) held_.erase(held_.find(nameKey(item.file.target)));
    std::optional<Unplaced> left;
    if (failure_) {
        left.emplace(Unplaced{.error = failure_->second});
        const auto from = flying_.begin() + static_cast<std::ptrdiff_t>(failure_->first);
        std::move(from, flying_.end(), std::back_inserter(left->items));
    }
    failure_.reset();
    flying_.clear();
    return left;
}
