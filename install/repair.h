#pragma once
// A repair: every file the release names is read and hashed, and only the
// files found missing, of another size or of other content are fetched again.
#include "install/installer.h"
#include "localapi/http.h"
#include "platform/error.h"

#include <cstddef>
#include <string>

inline constexpr const char* kAllFilesSound = "כל הקבצים תקינים";

struct RepairCount {
    std::size_t checked = 0;  // files the release names
    std::size_t mended = 0;   // of those, fetched again
};

// The ending note: "נבדקו N קבצים · תוקנו M", or kAllFilesSound when none was mended.
std::string repairNote(const RepairCount& count);

// One whole repair: check, hash every file, fetch the broken ones, then the
// local manifest written from what was read. A file that cannot be read ends
// the run before anything is changed.
Result<RepairCount> repair(Installer& in);

// Starts a repair task unless busy. True when one started.
bool startRepair(Installer in);

// /api/repair: 409 while the game runs; else a repair unless busy, then the
// state report at once.
void apiRepair(InstallContext& ctx, const Request& req, Response& res);
