#include "run/task.h"

#include "platform/system.h"
#include "platform/thread.h"

#include <exception>

namespace {
constexpr const char* kTaskFailed = "שגיאה פנימית בלאנצ'ר";

Result<void> caught(const std::function<Result<void>()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail(kTaskFailed);
    }
}
}  // namespace

Result<void> startDetached(std::function<void()> body) {
    return startThread([body = std::move(body)] {
        try {
            body();
        } catch (...) {
            // Nothing may escape a detached task: it would end the process.
        }
    });
}

bool startTask(RunRecord& run, std::function<Result<void>()> body,
               std::function<void(Progress&)> onDone) {
    auto started = startDetached([&run, body = std::move(body), onDone = std::move(onDone)] {
        auto result = caught(body);
        // The run's lists and buffers are gone; their pages go back before it counts as over.
        releaseFreedMemory();
        run.finish(result, onDone);
    });
    // Left busy, the launcher would count as running for ever.
    if (!started) run.finish(started, {});
    return started.has_value();
}
