#include "install/repair.h"

#include "install/check.h"
#include "install/download.h"
#include "install/game.h"
#include "install/hash_pool.h"
#include "install/local_manifest.h"
#include "install/paths.h"
#include "install/placement_record.h"
#include "install/state_report.h"
#include "localapi/answers.h"
#include "platform/files.h"
#include "run/task.h"

#include <memory>
#include <vector>

namespace {
// The release's files that are there with the right size, to be hashed; the
// others are broken already.
struct Survey {
    std::vector<HashJob> jobs;
    std::vector<std::size_t> entryOf;  // the release entry of each job
    std::vector<bool> broken;
    std::int64_t bytes = 0;
};

Result<Survey> survey(const Installer& in, const FileList& files) {
    Survey out;
    out.broken.assign(files.size(), false);
    const FolderFiles folder(in.installDir);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto relative = gamePath(files.path(i));
        if (!relative) return fail(kBadPath);
        const auto size = folder.size(*relative);
        if (!size || *size != files.fileSize(i)) {
            out.broken[i] = true;
            continue;
        }
        out.jobs.push_back({.file = in.installDir / *relative, .size = *size});
        out.entryOf.push_back(i);
        out.bytes += *size;
    }
    return out;
}

// Hashes the surveyed files, reporting bytes read as Done; marks those whose
// content differs from the release.
Result<void> hashSurveyed(Installer& in, const FileList& files, Survey& s) {
    in.state.run().update([&](Progress& p) {
        p.total = s.bytes;
        p.done = 0;
    });
    const auto start = in.clock.now();
    const auto outcome = hashFiles(s.jobs, hashTasks(), [&](const HashProgress& h) {
        const auto elapsed = in.clock.now() - start;
        const std::string file(s.jobs.empty() ? std::string_view()
                                              : files.path(s.entryOf[h.latestJob]));
        in.state.run().update([&](Progress& p) {
            p.done = h.bytesRead;
            p.file = file;
            p.speed = averageSpeed(p.done, elapsed, p.speed);
        });
    });
    if (outcome.failure) {
        const auto entry = s.entryOf[outcome.failure->job];
        return failWith("קריאת הקובץ " + std::string(files.path(entry)) + " נכשלה",
                        outcome.failure->error);
    }
    for (std::size_t j = 0; j < s.jobs.size(); ++j)
        if (!files.hashIs(s.entryOf[j], outcome.digests[j])) s.broken[s.entryOf[j]] = true;
    return {};
}

// Fetches the broken files by the download's rules, Done and Total now in bytes
// to fetch; nothing when none is broken.
Result<void> mend(Installer& in, const Manifest& release, const FileList& broken,
                  std::int64_t bytes) {
    in.state.run().update([&](Progress& p) {
        p.total = bytes;
        p.done = 0;
        p.speed = 0;
        p.filesDone = 0;
        p.filesTotal = static_cast<std::int64_t>(broken.size());
    });
    // With nothing broken nothing is placed, and no names wait for the disk.
    if (broken.empty()) return {};
    const PartialNames partials(release, broken);
    // Before the first file request: a mend that cannot fit changes nothing.
    const Room room = roomFor(in.installDir, broken, partials);
    if (room.free && room.need > *room.free) return fail(noRoomText(room.need, *room.free));
    return fetchNeeded(in, broken, partials);
}
}  // namespace

std::string repairNote(const RepairCount& count) {
    if (count.mended == 0) return kAllFilesSound;
    return "נבדקו " + std::to_string(count.checked) + " קבצים · תוקנו " +
           std::to_string(count.mended);
}

Result<RepairCount> repair(Installer& in) {
    CheckedRelease checked = TRY(checkRelease(in));
    const Manifest& release = *checked.release;
    const FileList none;
    const FileList& files = release.files ? *release.files : none;
    Survey surveyed = TRY(survey(in, files));
    TRY(hashSurveyed(in, files, surveyed));
    FileList broken;
    std::int64_t brokenBytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (surveyed.broken[i]) {
            broken.addFrom(files, i);
            brokenBytes += files.fileSize(i);
        }
    TRY(mend(in, release, broken, brokenBytes));
    // Every file now has the content the release names, read or fetched.
    TRY(writeLocalManifest(in.installDir, release));
    // The manifest names every file now; a record left behind would only be read again.
    (void)removeFile(in.installDir / kPlacementRecordName);
    return RepairCount{.checked = files.size(), .mended = broken.size()};
}

bool startRepair(Installer in) {
    if (!in.state.run().beginRepair()) return false;
    RunRecord& run = in.state.run();
    auto note = std::make_shared<std::string>();
    return startTask(
        run,
        [in = std::move(in), note]() mutable -> Result<void> {
            const RepairCount count = TRY(repair(in));
            *note = repairNote(count);
            return {};
        },
        [note](Progress& p) {
            p.need = 0;
            p.needN = 0;
            p.note = *note;
        });
}

void apiRepair(InstallContext& ctx, const Request&, Response& res) {
    if (gameRunning(ctx.installer)) return errorAnswer(res, 409, kGameRunning);
    startRepair(ctx.installer);
    writeJSON(res, stateReport(ctx));
}
