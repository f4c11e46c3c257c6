#pragma once
// A release folder turned into a release manifest.
#include "install/manifest.h"
#include "platform/error.h"

#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

// Files that never become part of a release: hidden files (a name beginning
// with ".") anywhere, and the top-level config.json that the launcher writes
// into the install directory itself.
bool skippedFromRelease(std::string_view relativePath);

// Walks the folder (each folder's contents in name order), hashes every file
// that is not skipped as a stream, and returns the entries sorted by the bytes
// of their paths. The first error of the walk or of a read ends it. Links
// (symbolic links, junctions) inside the folder are never entered: one to a file
// is hashed as that file, one to a folder is an error, as is a name that is not
// valid Unicode.
Result<std::vector<FileEntry>> collectRelease(const std::filesystem::path& folder);

// Sorts entries by path in ascending byte order.
void sortByPath(std::vector<FileEntry>& entries);

// "YYYY.MM.DD-HHMM-" and the first six hexadecimal digits of the digest over
// every entry's path followed by its hash, in the given order.
Result<std::string> releaseVersion(const std::tm& localTime, const std::vector<FileEntry>& entries);

// The current local time.
std::tm localTimeNow();

Result<Manifest> buildManifest(const std::tm& localTime, const std::vector<FileEntry>& entries);
