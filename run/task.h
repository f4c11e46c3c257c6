#pragma once
// The one way the launcher starts work on a background task.
#include "platform/error.h"
#include "run/progress.h"

#include <functional>

// Runs `body` on a task of its own, which nothing waits for. Whatever it throws
// ends only the task. Fails when the task cannot be started.
Result<void> startDetached(std::function<void()> body);

// A download or publish run whose first transition has been made: runs `body`
// on its own task and ends the run with `finish` ("done" and `onDone`, or
// "error"). A throw counts as an error with its text; a task that cannot start
// ends the run as "error" at once, so the launcher never stays busy. True when
// the task started.
bool startTask(RunRecord& run, std::function<Result<void>()> body,
               std::function<void(Progress&)> onDone = {});
