#pragma once
// Putting a verified new executable in place of the running one, and handing
// over to it.
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/process.h"

#include <filesystem>
#include <functional>

struct SelfUpdateContext;

// EXE also named EXE.old (on Windows: renamed to it), then EXE.new renamed over
// EXE, then the folder flushed. Each failure undoes what came before it
// (EXE.new deleted, or EXE.old given back) and says which step failed.
Result<void> swapExecutable(const std::filesystem::path& exe);

struct HandOver {
    std::function<void()> closeServer;
    std::function<Result<Process>(const ProcessOptions&)> start = startProcess;
};

// Waits 400 ms for the reply to leave, frees the port and starts the new EXE
// with ZAVU_RELAUNCH=1. When it will not start, it becomes EXE.failed and the
// old executable is restored and started instead. Failures there are ignored.
void handOverTo(const std::filesystem::path& exe, Clock& clock, const HandOver& how);

// handOverTo on a background task, then the end of this process (status 0).
// Fails, and this process goes on, when the task cannot be started.
Result<void> startRelaunch(SelfUpdateContext& ctx, const std::filesystem::path& exe);
