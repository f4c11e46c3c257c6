#include "install/download.h"

#include "install/check.h"
#include "install/local_manifest.h"
#include "install/maintenance.h"
#include "install/partials.h"
#include "install/paths.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "run/retry.h"
#include "run/task.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {
// Receives one file's body: buffered to 256 KiB, written to the partial file,
// hashed and counted, and stopped as soon as it outgrows the entry's size.
class BlobWriter {
public:
    BlobWriter(const FileEntry& entry, std::filesystem::path target, std::filesystem::path part,
               const std::function<void(std::int64_t)>& progress)
        : entry_(entry), target_(std::move(target)), part_(std::move(part)), progress_(progress) {
        buffer_.reserve(kReadBuffer);
    }

    Result<Flow> accept(int status, std::string_view chunk) {
        if (status != 200) return Flow::stop;
        while (!chunk.empty()) {
            const std::size_t n = std::min(chunk.size(), kReadBuffer - buffer_.size());
            buffer_.insert(buffer_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
            chunk.remove_prefix(n);
            if (buffer_.size() == kReadBuffer) TRY(writeBuffer());
        }
        return Flow::more;
    }

    // `response` carries the error that stopped accept, if one did.
    Result<VerifiedFile> finish(const Result<HttpResponse>& response) {
        const HttpResponse answered = TRY(response);
        const int status = answered.status;
        if (status != 200) return fail("HTTP " + std::to_string(status));
        TRY(writeBuffer());
        if (!file_) TRY(open());
        const auto digest = sha_.hexDigest();
        if (!digest || *digest != entry_.sha256) {
            file_->close();
            removePart();
            if (!digest) return std::unexpected(digest.error());
            return fail(kBadHash);
        }
        return VerifiedFile{.file = std::move(*file_), .part = part_, .target = target_};
    }

private:
    Result<void> open() {
        // A failure here shows when the partial file cannot be created.
        (void)createDirectories(target_.parent_path());
        const bool program = gamePath(entry_.path) == std::filesystem::path(kGameProgram);
        OutputFile file = TRY(OutputFile::create(part_, program ? FileAccess::executable : FileAccess::shared));
        file_.emplace(std::move(file));
        return {};
    }

    Result<void> writeBuffer() {
        if (buffer_.empty()) return {};
        if (!file_) TRY(open());
        if (auto w = file_->write(buffer_.data(), buffer_.size()); !w) {
            file_->close();
            return w;
        }
        sha_.update(buffer_.data(), buffer_.size());
        received_ += static_cast<std::int64_t>(buffer_.size());
        buffer_.clear();
        if (received_ > entry_.size) {
            file_->close();
            removePart();
            return fail(kWrongSize);
        }
        progress_(received_);
        return {};
    }

    void removePart() { (void)removeFile(part_); }

    const FileEntry& entry_;
    std::filesystem::path target_;
    std::filesystem::path part_;
    const std::function<void(std::int64_t)>& progress_;
    std::vector<char> buffer_;
    std::optional<OutputFile> file_;
    Sha256 sha_;
    std::int64_t received_ = 0;
};

constexpr std::chrono::seconds kStallTimeout{60};

Result<VerifiedFile> fetchVerified(const Installer& in, const FileEntry& entry,
                                   const std::filesystem::path& target, const std::filesystem::path& part,
                                   const std::function<void(std::int64_t)>& progress) {
    BlobWriter writer(entry, target, part.empty() ? plainPartialName(target) : part, progress);
    // No overall limit, so a large file takes as long as it needs; a server that
    // stops sending mid-file must not hold the download (and the process) for ever.
    const HttpRequest request{.url = in.serverUrl + "/game/blob/" + entry.sha256,
                              .stallTimeout = kStallTimeout};
    const auto response =
        in.files(request, [&](int status, std::string_view chunk) { return writer.accept(status, chunk); });
    return writer.finish(response);
}

// Verified files waiting in their partial files. Flushing many side by side lets
// one journal commit serve them all, where one flush per file would cost a
// commit each; each file is still on the disk before it takes its name.
class PendingFiles {
public:
    struct Item {
        FileEntry entry;
        int attempt;
        VerifiedFile file;
    };
    struct Failure {
        FileEntry entry;
        int attempt;
        Error error;
    };

    void add(Item item) {
        bytes_ += item.entry.size;
        items_.push_back(std::move(item));
    }
    bool full() const { return items_.size() >= 64 || bytes_ >= 64 * 1024 * 1024; }
    // A release that names a file twice must not write its partial file while
    // the first one waits in it.
    bool holds(const std::filesystem::path& target) const {
        return std::any_of(items_.begin(), items_.end(),
                           [&](const Item& i) { return nameKey(i.file.target) == nameKey(target); });
    }

    std::vector<Failure> place() {
        std::vector<Result<void>> results(items_.size());
        const std::size_t workers = std::min<std::size_t>(items_.size(), 8);
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                for (std::size_t i = w; i < items_.size(); i += workers) results[i] = placeFile(items_[i].file);
            });
        for (auto& t : threads) t.join();
        std::vector<Failure> failures;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!results[i]) failures.push_back({items_[i].entry, items_[i].attempt, results[i].error()});
        items_.clear();
        bytes_ = 0;
        return failures;
    }

private:
    std::vector<Item> items_;
    std::int64_t bytes_ = 0;
};

std::string failedText(const FileEntry& entry, const Error& e) {
    return "ההורדה של " + entry.path + " נכשלה: " + e.message;
}

// One run's file loop: the needed entries in order, verified ones placed in batches.
class FileRun {
public:
    FileRun(Installer& in, const PartialNames& partials) : in_(in), partials_(partials), start_(in.clock.now()) {}

    Result<void> fetch(const FileEntry& entry, const std::filesystem::path& target) {
        if (pending_.holds(target))
            if (auto settled = settle(); !settled) return settled;
        setFile(entry);
        int attempts = 0;
        auto verified = retry(in_.clock, {.last = kFileAttempts}, filePause, [&](int attempt) {
            attempts = attempt;
            return Attempt<VerifiedFile>{fetchVerified(in_, entry, target, partOf(target), progress_)};
        });
        if (!verified) return fail(failedText(entry, verified.error()));
        pending_.add({entry, attempts, std::move(*verified)});
        completed_ += entry.size;
        return pending_.full() ? settle() : Result<void>{};
    }

    // Places every waiting file; one whose flush or rename failed goes on with
    // its remaining attempts, one at a time.
    Result<void> settle() {
        for (auto& failure : pending_.place()) {
            completed_ -= failure.entry.size;
            TRY(placeAgain(failure));
            completed_ += failure.entry.size;
        }
        return {};
    }

private:
    Result<void> placeAgain(const PendingFiles::Failure& failure) {
        setFile(failure.entry);
        const auto target = in_.installDir / *gamePath(failure.entry.path);
        in_.clock.sleep(filePause(failure.attempt));
        if (failure.attempt >= kFileAttempts) return fail(failedText(failure.entry, failure.error));
        auto placed = retry(in_.clock, {.first = failure.attempt + 1, .last = kFileAttempts}, filePause, [&](int) {
            return Attempt<void>{fetchBlob(in_, failure.entry, target, progress_, partOf(target))};
        });
        if (!placed) return fail(failedText(failure.entry, placed.error()));
        return {};
    }

    std::filesystem::path partOf(const std::filesystem::path& target) const {
        return in_.installDir / partials_.of(target.lexically_relative(in_.installDir));
    }

    void setFile(const FileEntry& entry) {
        in_.state.run().update([&](Progress& p) { p.file = entry.path; });
    }

    Installer& in_;
    const PartialNames& partials_;
    Clock::Instant start_;
    std::int64_t completed_ = 0;
    PendingFiles pending_;
    const std::function<void(std::int64_t)> progress_ = [this](std::int64_t fileBytes) {
        const auto elapsed = in_.clock.now() - start_;
        in_.state.run().update([&](Progress& p) {
            p.done = completed_ + fileBytes;
            p.speed = averageSpeed(p.done, elapsed, p.speed);
        });
    };
};
}  // namespace

double averageSpeed(std::int64_t done, Clock::Duration elapsed, double previous) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return seconds > 0.2 ? static_cast<double>(done) / seconds : previous;
}

Result<void> placeFile(VerifiedFile& verified) {
    // On the disk before it takes the real name, so a power cut cannot leave a
    // game file of the right name with missing content.
    auto flushed = verified.file.flush();
    verified.file.close();
    if (!flushed) return flushed;
    auto placed = replaceFile(verified.part, verified.target);
    if (placed) return placed;
    // What a rename cannot replace (a read-only file on Windows, an empty
    // directory left by an older release) goes first, as what it is.
    const auto kind = entryKind(verified.target);
    if (!kind || !removeEntry(verified.target, *kind)) return placed;
    return replaceFile(verified.part, verified.target);
}

Result<void> fetchBlob(const Installer& in, const FileEntry& entry, const std::filesystem::path& target,
                       const std::function<void(std::int64_t)>& progress, const std::filesystem::path& part) {
    VerifiedFile verified = TRY(fetchVerified(in, entry, target, part, progress));
    return placeFile(verified);
}

void sweep(const std::filesystem::path& installDir, const Manifest& release) {
    std::unordered_set<std::string> kept{nameKey(kLocalManifestName), nameKey("config.json")};
    if (release.files)
        for (const FileEntry& f : *release.files)
            if (auto relative = gamePath(f.path)) kept.insert(nameKey(*relative));
    const auto isKept = [&](const std::filesystem::path& relative) {
        if (kept.contains(nameKey(relative))) return true;
        // A kept file being written right now, as config.json by a concurrent play.
        const auto target = durableTargetOf(relative);
        return target && kept.contains(nameKey(*target));
    };
    walkFiles(installDir, [&](const std::filesystem::path& relative, EntryKind kind) {
        if (!isKept(relative)) (void)removeEntry(installDir / relative, kind);
    });
}

Result<void> download(Installer& in) {
    CheckedRelease checked = TRY(checkRelease(in));
    const Manifest* release = &checked.release;
    const NeededFiles& need = checked.need;
    in.state.run().update([&](Progress& p) {
        p.total = need.bytes;
        p.done = 0;
    });
    removeStaleManifestWrites(in.installDir);
    const PartialNames partials(*release, need.entries);
    if (auto withdrawn = withdrawEntries(in.installDir, need.entries, partials); !withdrawn) return withdrawn;
    FileRun run(in, partials);
    for (const FileEntry& entry : need.entries) {
        const auto relative = gamePath(entry.path);
        auto fetched = relative ? run.fetch(entry, in.installDir / *relative) : fail(kBadPath);
        if (!fetched) {
            // What was verified before the failure still takes its place.
            if (auto settled = run.settle(); !settled) return settled;
            return fetched;
        }
    }
    if (auto settled = run.settle(); !settled) return settled;
    sweep(in.installDir, *release);
    return writeLocalManifest(in.installDir, *release);
}

bool startDownload(Installer in) {
    if (!in.state.run().beginDownload()) return false;
    RunRecord& run = in.state.run();
    return startTask(run, [in = std::move(in)]() mutable { return download(in); }, [](Progress& p) {
        p.need = 0;
        p.needN = 0;
    });
}
