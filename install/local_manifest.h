#pragma once
// The install directory's .manifest.json: what the state report shows of it, and
// how a run writes it.
#include "install/manifest.h"
#include "install/partials.h"
#include "platform/error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The version of the local manifest, none when there is no valid one. Read
// anew only when the file changed since the last call (another identity, size
// or time, or a write by this process), so a poll of a big install stays cheap.
std::optional<std::string> localManifestVersion(const std::filesystem::path& installDir);

// Removes what writes of .manifest.json by other processes left behind (a run
// killed while writing it): while a run goes, only that run writes the file.
void removeStaleManifestWrites(const std::filesystem::path& installDir);

// Writes .manifest.json durably (0644).
Result<void> writeLocalManifest(const std::filesystem::path& installDir, const Manifest& manifest);

// Before a run places its first file: the placement record of an earlier run is
// laid over the local manifest, and neither names any file the run may write (a
// needed file or its partial name) any more, so that a run cut short anywhere
// leaves no file that they vouch for with other content. Nothing is written when
// there is no record and the manifest names none of them.
Result<void> withdrawEntries(const std::filesystem::path& installDir, const FileList& needed,
                             const PartialNames& partials);

// Before the sweep: the local manifest stops naming every file the release does
// not name, which the sweep is about to delete, so that a run cut short there
// leaves no entry for a file that is gone. Nothing is written when it names none.
Result<void> withdrawUnlisted(const std::filesystem::path& installDir, const Manifest& release);
