#include "install/lookahead.h"

#include "install/download.h"
#include "install/paths.h"
#include "platform/sha256.h"

#include <algorithm>

Lookahead::Lookahead(const Installer& in, const FileList& entries)
    : in_(in), entries_(entries), end_(entries.size()) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!gamePath(entries.path(i))) {
            end_ = i;
            break;
        }
    std::size_t covered = 0;
    for (std::size_t i = 0; i < end_; ++i) covered += covers(i) ? 1 : 0;
    std::lock_guard g(lock_);
    fill();
    const auto workers = std::min<std::size_t>(covered, kFileConnections);
    try {
        for (std::size_t w = 0; w < workers; ++w) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer workers only fetch less ahead; with none, take() fetches itself.
    }
}

Lookahead::~Lookahead() {
    {
        std::lock_guard g(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : workers_) t.join();
}

bool Lookahead::covers(std::size_t i) const {
    return i < end_ && entries_.fileSize(i) >= 0 && entries_.fileSize(i) <= kAheadFileSize;
}

void Lookahead::fill() {
    while (next_ < end_ && slots_.size() < kAheadFiles) {
        if (covers(next_)) slots_.emplace(next_, Slot{.result = fail("")});
        ++next_;
    }
}

Result<std::string> Lookahead::take(std::size_t i) {
    std::unique_lock l(lock_);
    const auto it = slots_.find(i);
    if (it == slots_.end()) return fail("not fetched ahead");
    if (workers_.empty() && !it->second.done) {
        // No worker could be started: the first attempt is made here.
        l.unlock();
        auto result = fetch(entries_[i]);
        l.lock();
        it->second = Slot{.done = true, .result = std::move(result)};
    }
    changed_.wait(l, [&] { return it->second.done; });
    auto result = std::move(it->second.result);
    slots_.erase(it);
    fill();
    l.unlock();
    changed_.notify_all();
    return result;
}

void Lookahead::beginStream() {
    std::unique_lock l(lock_);
    streaming_ = true;
    changed_.wait(l, [&] { return running_ < kFileConnections || stop_; });
}

void Lookahead::endStream() {
    {
        std::lock_guard g(lock_);
        streaming_ = false;
    }
    changed_.notify_all();
}

void Lookahead::work() {
    std::unique_lock l(lock_);
    for (;;) {
        auto slot = slots_.end();
        changed_.wait(l, [&] {
            if (stop_) return true;
            if (running_ >= kFileConnections - (streaming_ ? 1 : 0)) return false;
            slot = std::find_if(slots_.begin(), slots_.end(),
                                [](const auto& s) { return !s.second.running && !s.second.done; });
            return slot != slots_.end();
        });
        if (stop_) return;
        slot->second.running = true;
        ++running_;
        const FileEntry entry = entries_[slot->first];
        l.unlock();
        auto result = fetch(entry);
        l.lock();
        // Slots are erased only once done, so this one is still there.
        slot->second.result = std::move(result);
        slot->second.done = true;
        --running_;
        changed_.notify_all();
    }
}

Result<std::string> Lookahead::fetch(const FileEntry& entry) {
    std::string body;
    body.reserve(static_cast<std::size_t>(entry.size));
    bool tooLong = false;
    const auto response =
        in_.files(blobRequest(in_, entry), [&](int status, std::string_view chunk) -> Result<Flow> {
            if (status != 200) return Flow::stop;
            if (body.size() + chunk.size() > static_cast<std::size_t>(entry.size)) {
                tooLong = true;
                return Flow::stop;
            }
            body.append(chunk);
            const auto& paused = in_.state.run().pauseAsked();
            if (stop_ || paused) return Flow::stop;
            return in_.state.limit().take(in_.clock, chunk.size(), paused) ? Flow::more
                                                                           : Flow::stop;
        });
    if (tooLong) return fail(kWrongSize);
    if (!response) return std::unexpected(response.error());
    if (response->status != 200) return fail("HTTP " + std::to_string(response->status));
    if (sha256Hex(body) != entry.sha256) return fail(kBadHash);
    return body;
}
