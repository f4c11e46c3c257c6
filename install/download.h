#pragma once
// Bringing the install directory to the current release, file by file.
#include "install/installer.h"
#include "install/manifest.h"
#include "install/partials.h"
#include "platform/error.h"
#include "platform/files.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

inline constexpr int kFileAttempts = 5;
inline constexpr std::size_t kReadBuffer = 256 * 1024;
inline constexpr const char* kBadPath = "קובץ לא חוקי ברשימת הקבצים";
inline constexpr const char* kWrongSize = "גודל קובץ שגוי";
inline constexpr const char* kBadHash = "בדיקת שלמות נכשלה";
inline constexpr const char* kPaused = "ההורדה הושהתה";
inline constexpr const char* kNoRoom = "אין מספיק מקום בדיסק";
// A file at least this large keeps its partial file across attempts and runs,
// and the next attempt asks only for the rest.
inline constexpr std::int64_t kResumeSize = 8 * 1024 * 1024;

// The pause after failed attempt n (1 to 5): 1, 3, 5, 7, 9 s.
constexpr std::chrono::seconds filePause(int attempt) {
    return std::chrono::seconds(1 + 2 * (attempt - 1));
}

// Average rate of the run so far; zero until more than 0.2 s have passed.
double averageSpeed(std::int64_t done, Clock::Duration elapsed, double previous);

// A file whose size and hash are right, still open under its partial name.
struct VerifiedFile {
    OutputFile file;
    std::filesystem::path part;
    std::filesystem::path target;
};

// Bytes as the page shows them: "52.4 MB", "1235 MB".
std::string formatMB(std::int64_t bytes);
// "אין מספיק מקום בדיסק: צריך X, פנויים Y".
std::string noRoomText(std::int64_t need, std::int64_t free);

// What a file's transfer reports: the bytes of the file so far, and how many
// of them its partial file held before the attempt (done, but not speed).
using FileProgress = std::function<void(std::int64_t fileBytes, std::int64_t kept)>;

// Flushes the verified file to disk, then gives it its real name; what the
// rename cannot replace (an empty directory, a read-only file) is removed first.
Result<void> placeFile(VerifiedFile& verified);

// The request for one file's content.
HttpRequest blobRequest(const Installer& in, const FileEntry& entry);

// Downloads one file into its partial file (`part`, "<target>.part" when empty),
// checks size and hash while the bytes stream past, flushes it and renames it
// over `target`. `progress` gets the bytes of this file received so far.
Result<void> fetchBlob(const Installer& in, const FileEntry& entry,
                       const std::filesystem::path& target,
                       const std::function<void(std::int64_t)>& progress,
                       const std::filesystem::path& part = {});

// Deletes every file that is neither a kept name nor named by the release.
void sweep(const std::filesystem::path& installDir, const Manifest& release);

// Fetches and places the given entries in order into their partial names, with
// the run's attempts, pauses and placement record, after the local manifest
// stops naming them. Sets File, Done, Speed and the files done as it goes.
Result<void> fetchNeeded(Installer& in, const FileList& needed, const PartialNames& partials);

// One whole run: check, needed files, sweep, local manifest.
Result<void> download(Installer& in);

// /api/update's work: starts a download task unless busy. True when one started.
bool startDownload(Installer in);
