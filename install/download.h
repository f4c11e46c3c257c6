#pragma once
// Bringing the install directory to the current release, file by file.
#include "install/installer.h"
#include "install/manifest.h"
#include "platform/error.h"
#include "platform/files.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

inline constexpr int kFileAttempts = 5;
inline constexpr std::size_t kReadBuffer = 256 * 1024;
inline constexpr const char* kBadPath = "קובץ לא חוקי ברשימת הקבצים";
inline constexpr const char* kWrongSize = "גודל קובץ שגוי";
inline constexpr const char* kBadHash = "בדיקת שלמות נכשלה";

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

// One whole run: check, needed files, sweep, local manifest.
Result<void> download(Installer& in);

// /api/update's work: starts a download task unless busy. True when one started.
bool startDownload(Installer in);
