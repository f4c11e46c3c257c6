#pragma once
// Tasks that nobody waits for.
#include "platform/error.h"

#include <functional>

// Runs `body` on a new task of its own, never joined; fails when no task can
// be started. Whatever `body` throws ends the process.
Result<void> startThread(std::function<void()> body);

// Lets the calling task give way to the others of the process and of the
// system: long background work must not slow the answers to the page.
void lowerCurrentThreadPriority();
