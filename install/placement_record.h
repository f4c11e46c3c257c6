#pragma once
// The entries a run has placed so far, kept beside .manifest.json: whatever
// ends the run (a failure, a pause, a kill, a power cut), the files it placed
// stay counted and the next run fetches only what is still missing. A line is
// written only once its file's content and name are on the disk.
#include "install/file_list.h"
#include "platform/error.h"
#include "platform/files.h"

#include <filesystem>
#include <optional>
#include <vector>

inline constexpr const char* kPlacementRecordName = ".manifest.placed";

// The recorded entries in the order placed; a torn or unreadable line is skipped.
FileList placementRecord(const std::filesystem::path& installDir);

// Replaces the record with `entries`, durably; removes it when there are none.
Result<void> rewritePlacementRecord(const std::filesystem::path& installDir,
                                    const FileList& entries);

// A run's record, appended to a batch at a time.
class PlacementLog {
public:
    explicit PlacementLog(std::filesystem::path installDir) : dir_(std::move(installDir)) {}
    // Records entries whose files were flushed and renamed: the names reach the
    // disk first. A record that cannot be written only costs a fetch next time.
    void add(const std::vector<FileEntry>& placed);
    // Lets go of the file, so that it can be removed (Windows refuses an open one).
    void close() { file_.reset(); }

private:
    std::filesystem::path dir_;
    std::optional<OutputFile> file_;
    bool broken_ = false;
};
