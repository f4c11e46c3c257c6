#include "selfupdate/swap.h"

#include "host/app.h"
#include "host/server.h"
#include "selfupdate/download.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

Result<void> swapExecutable(const std::filesystem::path& exe) {
    const auto fresh = besideExecutable(exe, ".new");
    const auto old = besideExecutable(exe, ".old");
    std::error_code ec;
    std::filesystem::remove(old, ec);
    ec.clear();
    std::filesystem::rename(exe, old, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        return fail("לא הצלחתי להחליף את הקובץ (נסה להפעיל מתיקייה אחרת): " + ec.message());
    }
    std::filesystem::rename(fresh, exe, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::rename(old, exe, ignored);
        return fail("לא הצלחתי להחליף את הקובץ: " + ec.message());
    }
    return {};
}

void handOverTo(const std::filesystem::path& exe, Clock& clock, const HandOver& how) {
    clock.sleep(std::chrono::milliseconds(400));
    if (how.closeServer) how.closeServer();
    auto started =
        how.start({.program = exe, .workDir = exe.parent_path(), .env = {{"ZAVU_RELAUNCH", "1"}}});
    if (started) {
        started->detach();
        return;
    }
    std::error_code ignored;
    std::filesystem::rename(exe, besideExecutable(exe, ".failed"), ignored);
    std::filesystem::rename(besideExecutable(exe, ".old"), exe, ignored);
    if (auto again = how.start({.program = exe})) again->detach();
}

void startRelaunch(App& app, const std::filesystem::path& exe) {
    std::thread([&app, exe] {
        handOverTo(exe, app.clock, {.closeServer = [&app] {
                       if (app.server) app.server->closeAll();
                   }});
        std::fflush(nullptr);
        std::_Exit(0);
    }).detach();
}
