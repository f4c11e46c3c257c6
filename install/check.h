#pragma once
// The update check: fetch the server's manifest and compare it with the
// install directory and the local manifest.
#include "install/installer.h"
#include "install/manifest.h"
#include "install/partials.h"
#include "platform/error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kJSONAttempts = 4;
inline constexpr std::chrono::seconds kJSONTimeout{20};
inline constexpr std::size_t kJSONLimit = 8 * 1024 * 1024;

inline constexpr const char* kNoRelease = "עוד לא פורסמה גרסה של המשחק";
inline constexpr const char* kNoUpdateServer = "אין חיבור לשרת העדכונים";

// The body of one JSON document (at most kJSONLimit bytes), fetched with up to
// four attempts and pauses of 1, 2, 3 and 4 s. 404 fails at once.
Result<std::string> getJSON(const Transport& http, Clock& clock, const std::string& url);

struct NeededFiles {
    FileList entries;  // in manifest order
    std::int64_t bytes = 0;
};

// Entries whose file is missing, of another size, or not named with the same
// hash by the local manifest. Reads only file status, never content.
NeededFiles needed(const std::filesystem::path& installDir, const Manifest& manifest);

// Fetches the manifest and records it and the needed counts; leaves State alone.
Result<void> check(Installer& in);

// The most bytes of verified files a run holds in partial files before it
// places them (Placer::overfull), beside the files they replace.
inline constexpr std::int64_t kHeldBytes = 256 * 1024 * 1024;

// What a run of the needed files takes on the install folder's volume.
struct Room {
    std::int64_t need = 0;
    std::optional<std::int64_t> free;  // none when the system cannot tell
};

// Bytes the needed files will write (less what partial files of large files
// already hold), less what the files they replace free, plus room for the
// partial files held before they replace theirs; and the free space now.
Room roomFor(const std::filesystem::path& installDir, const FileList& needed,
             const PartialNames& partials);

struct CheckedRelease {
    std::shared_ptr<const Manifest> release;  // never null
    NeededFiles need;
    PartialNames partials;  // of the needed files
    Room room;
};

// As check, and also hands the run what it found, so that the install folder
// is looked at once.
Result<CheckedRelease> checkRelease(Installer& in);

// /api/check's work: a check unless busy, then "idle" or "error".
void runCheck(Installer& in);
