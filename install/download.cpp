#include "install/download.h"

#include "install/check.h"
#include "install/local_manifest.h"
#include "install/lookahead.h"
#include "install/maintenance.h"
#include "install/partials.h"
#include "install/paths.h"
#include "install/placer.h"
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
            buffer_.insert(buffer_.end(), chunk.begin(),
                           chunk.begin() + static_cast<std::ptrdiff_t>(n));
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
        OutputFile file =
            TRY(OutputFile::create(part_, program ? FileAccess::executable : FileAccess::shared));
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
                                   const std::filesystem::path& target,
                                   const std::filesystem::path& part,
                                   const std::function<void(std::int64_t)>& progress) {
    BlobWriter writer(entry, target, part.empty() ? plainPartialName(target) : part, progress);
    const auto response = in.files(blobRequest(in, entry), [&](int status, std::string_view chunk) {
        return writer.accept(status, chunk);
    });
    return writer.finish(response);
}

// A body fetched ahead, already of the right size and hash, into its partial file.
Result<VerifiedFile> writeFetched(const FileEntry& entry, const std::filesystem::path& target,
                                  const std::filesystem::path& part, const std::string& body,
                                  const std::function<void(std::int64_t)>& progress) {
    // A failure here shows when the partial file cannot be created.
    (void)createDirectories(target.parent_path());
    const bool program = gamePath(entry.path) == std::filesystem::path(kGameProgram);
    OutputFile file =
        TRY(OutputFile::create(part, program ? FileAccess::executable : FileAccess::shared));
    if (auto w = file.write(body.data(), body.size()); !w) {
        file.close();
        return std::unexpected(w.error());
    }
    if (!body.empty()) progress(static_cast<std::int64_t>(body.size()));
    return VerifiedFile{.file = std::move(file), .part = part, .target = target};
}

std::string failedText(const FileEntry& entry, const Error& e) {
    return "ההורדה של " + entry.path + " נכשלה: " + e.message;
}

// One run's file loop: the needed entries in order, small ones fetched ahead,
// verified ones placed in batches.
class FileRun {
public:
    FileRun(Installer& in, const FileList& entries, const PartialNames& partials)
        : in_(in),
          entries_(entries),
          partials_(partials),
          ahead_(in, entries),
          start_(in.clock.now()) {}

    Result<void> fetch(std::size_t i) {
        const FileEntry& entry = entries_[i];
        const auto relative = gamePath(entry.path);
        if (!relative) return fail(kBadPath);
        const auto target = in_.installDir / *relative;
        if (placer_.holds(target)) TRY(settle());
        setFile(entry);
        int first = 1;
        if (ahead_.covers(i)) {
            // The body fetched ahead is the first attempt.
            auto body = ahead_.take(i);
            auto verified = body ? writeFetched(entry, target, partOf(target), *body, progress_)
                                 : Result<VerifiedFile>(std::unexpected(body.error()));
            if (verified) return accept(entry, 1, std::move(*verified));
            in_.clock.sleep(filePause(1));
            if (kFileAttempts == 1) return fail(failedText(entry, verified.error()));
            first = 2;
        }
        int attempts = 0;
        auto verified =
            retry(in_.clock, {.first = first, .last = kFileAttempts}, filePause, [&](int attempt) {
                attempts = attempt;
                ahead_.beginStream();
                auto got = fetchVerified(in_, entry, target, partOf(target), progress_);
                ahead_.endStream();
                return Attempt<VerifiedFile>{std::move(got)};
            });
        if (!verified) return fail(failedText(entry, verified.error()));
        return accept(entry, attempts, std::move(*verified));
    }

    // Places every waiting file.
    Result<void> settle() {
        TRY(collect());
        if (placer_.empty()) return {};
        placer_.start();
        return collect();
    }

private:
    Result<void> accept(const FileEntry& entry, int attempt, VerifiedFile verified) {
        completed_ += entry.size;
        placer_.add({entry, attempt, std::move(verified)});
        // The download goes on while the batch before is still being flushed.
        if (!placer_.full() || (!placer_.idle() && !placer_.overfull())) return {};
        TRY(collect());
        placer_.start();
        return {};
    }

    // Waits for the batch sent off last. A file whose flush or rename failed
    // goes on with its remaining attempts, and the files after it follow in turn.
    Result<void> collect() {
        auto left = placer_.finish();
        if (!left) return {};
        Error error = left->error;
        for (auto& item : left->items) {
            if (&item != &left->items.front()) {
                auto placed = placeFile(item.file);
                if (placed) continue;
                error = placed.error();
            }
            // Its partial file is written anew by the next attempt.
            item.file.file.close();
            completed_ -= item.entry.size;
            TRY(placeAgain(item, error));
            completed_ += item.entry.size;
        }
        return {};
    }

    Result<void> placeAgain(const Placer::Item& failed, const Error& error) {
        setFile(failed.entry);
        in_.clock.sleep(filePause(failed.attempt));
        if (failed.attempt >= kFileAttempts) return fail(failedText(failed.entry, error));
        const auto& target = failed.file.target;
        auto placed = retry(
            in_.clock, {.first = failed.attempt + 1, .last = kFileAttempts}, filePause, [&](int) {
                return Attempt<void>{
                    fetchBlob(in_, failed.entry, target, progress_, partOf(target))};
            });
        if (!placed) return fail(failedText(failed.entry, placed.error()));
        return {};
    }

    std::filesystem::path partOf(const std::filesystem::path& target) const {
        return in_.installDir / partials_.of(target.lexically_relative(in_.installDir));
    }

    void setFile(const FileEntry& entry) {
        in_.state.run().update([&](Progress& p) { p.file = entry.path; });
    }

    Installer& in_;
    const FileList& entries_;
    const PartialNames& partials_;
    Lookahead ahead_;
    Clock::Instant start_;
    std::int64_t completed_ = 0;
    Placer placer_;
    const std::function<void(std::int64_t)> progress_ = [this](std::int64_t fileBytes) {
        const auto elapsed = in_.clock.now() - start_;
        in_.state.run().update([&](Progress& p) {
            p.done = completed_ + fileBytes;
            p.speed = averageSpeed(p.done, elapsed, p.speed);
        });
    };
};

Result<void> fetchAll(Installer& in, const FileList& entries, const PartialNames& partials) {
    FileRun run(in, entries, partials);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (auto fetched = run.fetch(i); !fetched) {
            // What was verified before the failure still takes its place.
            TRY(run.settle());
            return fetched;
        }
    }
    return run.settle();
}
}  // namespace

double averageSpeed(std::int64_t done, Clock::Duration elapsed, double previous) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return seconds > 0.2 ? static_cast<double>(done) / seconds : previous;
}

Result<void> placeFile(VerifiedFile& verified) {
    // On the disk before it takes the real name, so a power cut cannot leave a
    // game file of the right name with missing content.
    if (verified.file.isOpen())
        if (auto flushed = verified.file.flush(); !flushed) {
            verified.file.close();
            return flushed;
        }
    return renameVerified(verified);
}

HttpRequest blobRequest(const Installer& in, const FileEntry& entry) {
    // No overall limit, so a large file takes as long as it needs; a server that
    // stops sending mid-file must not hold the download (and the process) for ever.
    return HttpRequest{.url = in.serverUrl + "/game/blob/" + entry.sha256,
                       .stallTimeout = kStallTimeout};
}

Result<void> fetchBlob(const Installer& in, const FileEntry& entry,
                       const std::filesystem::path& target,
                       const std::function<void(std::int64_t)>& progress,
                       const std::filesystem::path& part) {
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
    const Manifest* release = checked.release.get();
    const NeededFiles& need = checked.need;
    in.state.run().update([&](Progress& p) {
        p.total = need.bytes;
        p.done = 0;
    });
    removeStaleManifestWrites(in.installDir);
    const PartialNames partials(*release, need.entries);
    if (auto withdrawn = withdrawEntries(in.installDir, need.entries, partials); !withdrawn)
        return withdrawn;
    TRY(fetchAll(in, need.entries, partials));
    // The names given by the run reach the disk before the manifest names them.
    TRY(flushNames(in.installDir));
    TRY(withdrawUnlisted(in.installDir, *release));
    sweep(in.installDir, *release);
    return writeLocalManifest(in.installDir, *release);
}

bool startDownload(Installer in) {
    if (!in.state.run().beginDownload()) return false;
    RunRecord& run = in.state.run();
    return startTask(
        run, [in = std::move(in)]() mutable { return download(in); },
        [](Progress& p) {
            p.need = 0;
            p.needN = 0;
        });
}
