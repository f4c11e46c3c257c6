#include "install/download.h"

#include "install/check.h"
#include "install/local_manifest.h"
#include "install/lookahead.h"
#include "install/maintenance.h"
#include "install/partials.h"
#include "install/paths.h"
#include "install/placement_record.h"
#include "install/placer.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "run/retry.h"
#include "run/task.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {
// Receives one file's body: buffered to 256 KiB, written to the partial file,
// hashed and counted, and stopped as soon as it outgrows the entry's size. A
// large file goes on from what its partial file already holds.
class BlobWriter {
public:
    BlobWriter(const Installer& in, const FileEntry& entry, std::filesystem::path target,
               std::filesystem::path part, const FileProgress& progress, bool resume)
        : in_(in),
          entry_(entry),
          target_(std::move(target)),
          part_(std::move(part)),
          progress_(progress),
          resume_(resume && entry.size >= kResumeSize) {
        buffer_.reserve(kReadBuffer);
    }

    // Hashes what the partial file holds of this file and opens it to go on;
    // the Range header that asks for the rest, none to start from 0.
    std::optional<std::string> resumeFrom() {
        if (!resume_) return std::nullopt;
        const auto size = fileSize(part_);
        if (!size || *size <= 0 || *size > entry_.size || !hashPart(*size)) return std::nullopt;
        auto file = OutputFile::append(part_, access());
        if (!file) {
            sha_ = Sha256();
            return std::nullopt;
        }
        file_.emplace(std::move(*file));
        kept_ = received_ = *size;
        progress_(received_, kept_);
        return "bytes=" + std::to_string(*size) + "-";
    }
    // The partial file already holds the whole file; no request is needed.
    bool complete() const { return kept_ > 0 && kept_ == entry_.size; }
    // A range answer that does not go on where the partial file ends.
    bool answeredOddly() const { return odd_; }

    Result<Flow> accept(int status, std::string_view chunk) {
        if (status == 200 && kept_ > 0) startOver();
        if (status != 200 && !(status == 206 && kept_ > 0)) return Flow::stop;
        const auto& paused = in_.state.run().pauseAsked();
        if (paused || !in_.state.limit().take(in_.clock, chunk.size(), paused)) return Flow::stop;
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
        if (!response) return keepWhatArrived(response.error());
        const int status = response->status;
        const bool rest = status == 206 && kept_ > 0;
        if (rest && !rangeFits(response->header("Content-Range"))) {
            odd_ = true;
            return fail("HTTP 206");
        }
        if (status == 416) odd_ = true;
        if (status != 200 && !rest) return fail("HTTP " + std::to_string(status));
        if (response->stopped) return keepWhatArrived(Error{kPaused});
        TRY(writeBuffer());
        return verified();
    }

    // The digest decides, as for a body that has just ended.
    Result<VerifiedFile> verified() {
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
    FileAccess access() const {
        const bool program = gamePath(entry_.path) == std::filesystem::path(kGameProgram);
        return program ? FileAccess::executable : FileAccess::shared;
    }

    bool hashPart(std::int64_t size) {
        auto input = InputFile::open(part_);
        if (!input) return false;
        std::vector<char> chunk(kReadBuffer);
        for (std::int64_t read = 0; read < size;) {
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(size - read, static_cast<std::int64_t>(kReadBuffer)));
            const auto n = input->read(chunk.data(), want);
            if (!n || *n == 0) {
                sha_ = Sha256();
                return false;
            }
            sha_.update(chunk.data(), *n);
            read += static_cast<std::int64_t>(*n);
        }
        return true;
    }

    // "bytes N-M/T" for exactly the rest of the file.
    bool rangeFits(const std::string& range) const {
        const std::string want = "bytes " + std::to_string(kept_) + "-" +
                                 std::to_string(entry_.size - 1) + "/" +
                                 std::to_string(entry_.size);
        return range == want;
    }

    // The server sends the whole file after all: it is written from 0.
    void startOver() {
        if (file_) file_->close();
        file_.reset();
        sha_ = Sha256();
        kept_ = received_ = 0;
        progress_(0, 0);
    }

    // A large file keeps the bytes that arrived, so the next attempt goes on
    // after them; the stream broke or was paused between two of them.
    Result<VerifiedFile> keepWhatArrived(const Error& why) {
        if (resume_ && !writeFailed_) (void)writeBuffer();
        if (file_) file_->close();
        return std::unexpected(why);
    }

    Result<void> open() {
        // A failure here shows when the partial file cannot be created.
        (void)createDirectories(target_.parent_path());
        OutputFile file = TRY(OutputFile::create(part_, access()));
        file_.emplace(std::move(file));
        return {};
    }

    Result<void> writeBuffer() {
        if (buffer_.empty()) return {};
        if (!file_) TRY(open());
        if (auto w = file_->write(buffer_.data(), buffer_.size()); !w) {
            writeFailed_ = true;
            file_->close();
            // A full disk gets its room back; the file is fetched anew later.
            if (w.error().diskFull) removePart();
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
        progress_(received_, kept_);
        return {};
    }

    void removePart() { (void)removeFile(part_); }

    const Installer& in_;
    const FileEntry& entry_;
    std::filesystem::path target_;
    std::filesystem::path part_;
    const FileProgress& progress_;
    const bool resume_;
    std::vector<char> buffer_;
    std::optional<OutputFile> file_;
    Sha256 sha_;
    std::int64_t received_ = 0;
    std::int64_t kept_ = 0;  // bytes that were in the partial file before this attempt
    bool odd_ = false;
    bool writeFailed_ = false;
};

constexpr std::chrono::seconds kStallTimeout{60};

Result<VerifiedFile> fetchOnce(const Installer& in, const FileEntry& entry,
                               const std::filesystem::path& target,
                               const std::filesystem::path& part, const FileProgress& progress,
                               bool resume, bool& odd) {
    BlobWriter writer(in, entry, target, part, progress, resume);
    HttpRequest request = blobRequest(in, entry);
    if (auto range = writer.resumeFrom()) {
        if (writer.complete()) return writer.verified();
        request.headers.push_back({"Range", *range});
    }
    const auto response = in.files(
        request, [&](int status, std::string_view chunk) { return writer.accept(status, chunk); });
    auto got = writer.finish(response);
    odd = writer.answeredOddly();
    return got;
}

Result<VerifiedFile> fetchVerified(const Installer& in, const FileEntry& entry,
                                   const std::filesystem::path& target,
                                   const std::filesystem::path& part,
                                   const FileProgress& progress) {
    const auto partial = part.empty() ? plainPartialName(target) : part;
    bool odd = false;
    auto got = fetchOnce(in, entry, target, partial, progress, true, odd);
    if (got || !odd) return got;
    // A range answer that does not fit: the whole file once more, from 0.
    (void)removeFile(partial);
    return fetchOnce(in, entry, target, partial, progress, false, odd);
}

// A body fetched ahead, already of the right size and hash, into its partial file.
Result<VerifiedFile> writeFetched(const FileEntry& entry, const std::filesystem::path& target,
                                  const std::filesystem::path& part, const std::string& body,
                                  const FileProgress& progress) {
    // A failure here shows when the partial file cannot be created.
    (void)createDirectories(target.parent_path());
    const bool program = gamePath(entry.path) == std::filesystem::path(kGameProgram);
    OutputFile file =
        TRY(OutputFile::create(part, program ? FileAccess::executable : FileAccess::shared));
    if (auto w = file.write(body.data(), body.size()); !w) {
        file.close();
        // A full disk gets its room back.
        if (w.error().diskFull) (void)removeFile(part);
        return std::unexpected(w.error());
    }
    if (!body.empty()) progress(static_cast<std::int64_t>(body.size()), 0);
    return VerifiedFile{.file = std::move(file), .part = part, .target = target};
}

std::string failedText(const FileEntry& entry, const Error& e) {
    return "ההורדה של " + entry.path + " נכשלה: " + e.message;
}

// One run's file loop: the needed entries in order, small ones fetched ahead,
// verified ones placed in batches.
class FileRun {
public:
    FileRun(Installer& in, const FileList& entries, const PartialNames& partials, PlacementLog& log)
        : in_(in),
          entries_(entries),
          partials_(partials),
          ahead_(in, entries),
          start_(in.clock.now()),
          placer_(&log) {}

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
            if (paused() || verified.error().diskFull) return runFailure(entry, verified.error());
            if (!in_.clock.sleepUnless(pauseAfter(1), paused())) return fail(kPaused);
            if (kFileAttempts == 1) return fail(failedText(entry, verified.error()));
            first = 2;
        }
        int attempts = 0;
        const RetryPlan plan{.first = first, .last = kFileAttempts, .stop = &paused()};
        auto verified = retry(in_.clock, plan, pauser(), [&](int attempt) {
            if (paused()) return Attempt<VerifiedFile>{fail(kPaused), true};
            attempts = attempt;
            showAttempt(attempt);
            ahead_.beginStream();
            auto got = fetchVerified(in_, entry, target, partOf(target), progress_);
            ahead_.endStream();
            const bool final = !got && (got.error().diskFull || paused());
            return Attempt<VerifiedFile>{std::move(got), final};
        });
        if (!verified) return runFailure(entry, verified.error());
        return accept(entry, attempts, std::move(*verified));
    }

    const std::atomic<bool>& paused() const { return in_.state.run().pauseAsked(); }

    // Places every waiting file.
    Result<void> settle() {
        TRY(collect());
        if (placer_.empty()) return {};
        placer_.start();
        return collect();
    }

private:
    // The run's end for a failure no further attempt can mend: a pause, a full
    // disk; else the file's own failure.
    std::unexpected<Error> runFailure(const FileEntry& entry, const Error& e) const {
        if (paused()) return fail(kPaused);
        if (e.diskFull) {
            const auto free = freeDiskSpace(in_.installDir);
            const std::int64_t total = in_.state.snapshot().total;
            return fail(
                noRoomText(std::max<std::int64_t>(total - completed_, 0), free.value_or(0)));
        }
        return fail(failedText(entry, e));
    }

    void countFile(int change) {
        filesDone_ += change;
        in_.state.run().update([&](Progress& p) { p.filesDone = filesDone_; });
    }

    Result<void> accept(const FileEntry& entry, int attempt, VerifiedFile verified) {
        completed_ += entry.size;
        carried_ += currentKept_;
        currentKept_ = 0;
        countFile(1);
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
            countFile(-1);
            if (error.diskFull) (void)removeFile(item.file.part);
            if (error.diskFull || paused()) return runFailure(item.entry, error);
            TRY(placeAgain(item, error));
            completed_ += item.entry.size;
            countFile(1);
        }
        return {};
    }

    Result<void> placeAgain(const Placer::Item& failed, const Error& error) {
        setFile(failed.entry);
        if (!in_.clock.sleepUnless(pauseAfter(failed.attempt), paused())) return fail(kPaused);
        if (failed.attempt >= kFileAttempts) return fail(failedText(failed.entry, error));
        const auto& target = failed.file.target;
        const RetryPlan plan{.first = failed.attempt + 1, .last = kFileAttempts, .stop = &paused()};
        auto placed = retry(in_.clock, plan, pauser(), [&](int n) {
            if (paused()) return Attempt<void>{fail(kPaused), true};
            showAttempt(n);
            auto got = fetchVerified(in_, failed.entry, target, partOf(target), progress_);
            Result<void> done = got ? placeFile(*got) : Result<void>(std::unexpected(got.error()));
            if (!done && done.error().diskFull) (void)removeFile(partOf(target));
            const bool final = !done && (done.error().diskFull || paused());
            return Attempt<void>{std::move(done), final};
        });
        if (!placed) return runFailure(failed.entry, placed.error());
        return {};
    }

    std::filesystem::path partOf(const std::filesystem::path& target) const {
        return in_.installDir / partials_.of(target.lexically_relative(in_.installDir));
    }

    void setFile(const FileEntry& entry) {
        in_.state.run().update([&](Progress& p) {
            p.file = entry.path;
            p.attempt = 1;
            p.attempts = kFileAttempts;
            p.retryIn = 0;
        });
    }

    void showAttempt(int n) {
        in_.state.run().update([&](Progress& p) {
            p.attempt = n;
            p.retryIn = 0;
        });
    }

    // The pause after failed attempt n, shown while it runs; none follows the last.
    std::chrono::seconds pauseAfter(int n) {
        const auto pause = filePause(n);
        in_.state.run().update([&](Progress& p) {
            p.attempt = n;
            p.retryIn = n < kFileAttempts ? pause.count() : 0;
        });
        return pause;
    }

    std::function<std::chrono::seconds(int)> pauser() {
        return [this](int n) { return pauseAfter(n); };
    }

    Installer& in_;
    const FileList& entries_;
    const PartialNames& partials_;
    Lookahead ahead_;
    Clock::Instant start_;
    std::int64_t completed_ = 0;
    // Bytes of finished files that were on the disk before their attempt: done, but no speed.
    std::int64_t carried_ = 0;
    std::int64_t currentKept_ = 0;
    std::int64_t filesDone_ = 0;
    Placer placer_;
    const FileProgress progress_ = [this](std::int64_t fileBytes, std::int64_t kept) {
        const auto elapsed = in_.clock.now() - start_;
        currentKept_ = kept;
        in_.state.run().update([&](Progress& p) {
            p.done = completed_ + fileBytes;
            p.speed = averageSpeed(p.done - carried_ - kept, elapsed, p.speed);
        });
    };
};

Result<void> fetchAll(Installer& in, const FileList& entries, const PartialNames& partials,
                      PlacementLog& log) {
    FileRun run(in, entries, partials, log);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto fetched = in.state.run().pauseAsked() ? fail(kPaused) : run.fetch(i);
        if (!fetched) {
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
    const FileProgress bytes = [&](std::int64_t fileBytes, std::int64_t) { progress(fileBytes); };
    VerifiedFile verified = TRY(fetchVerified(in, entry, target, part, bytes));
    return placeFile(verified);
}

std::string formatMB(std::int64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1e6;
    char text[64];
    std::snprintf(text, sizeof text, bytes <= 100'000'000 ? "%.1f MB" : "%.0f MB", mb);
    return text;
}

std::string noRoomText(std::int64_t need, std::int64_t free) {
    return std::string(kNoRoom) + ": צריך " + formatMB(need) + ", פנויים " + formatMB(free);
}

void sweep(const std::filesystem::path& installDir, const Manifest& release) {
    std::unordered_set<std::string> kept{nameKey(kLocalManifestName), nameKey("config.json"),
                                         nameKey(kPlacementRecordName)};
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

Result<void> fetchNeeded(Installer& in, const FileList& needed, const PartialNames& partials) {
    removeStaleManifestWrites(in.installDir);
    TRY(withdrawEntries(in.installDir, needed, partials));
    PlacementLog log(in.installDir);
    TRY(fetchAll(in, needed, partials, log));
    log.close();
    // The names given by the run reach the disk before the manifest names them.
    return flushNames(in.installDir);
}

Result<void> download(Installer& in) {
    CheckedRelease checked = TRY(checkRelease(in));
    const Manifest* release = checked.release.get();
    const NeededFiles& need = checked.need;
    in.state.run().update([&](Progress& p) {
        p.total = need.bytes;
        p.done = 0;
        p.filesTotal = static_cast<std::int64_t>(need.entries.size());
    });
    if (in.state.run().pauseAsked()) return fail(kPaused);
    // Before the first file request: a run that cannot fit changes nothing.
    if (checked.room.free && checked.room.need > *checked.room.free)
        return fail(noRoomText(checked.room.need, *checked.room.free));
    TRY(fetchNeeded(in, need.entries, checked.partials));
    TRY(withdrawUnlisted(in.installDir, *release));
    sweep(in.installDir, *release);
    TRY(writeLocalManifest(in.installDir, *release));
    // The manifest names every file now; a record left behind would only be read again.
    (void)removeFile(in.installDir / kPlacementRecordName);
    return {};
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
