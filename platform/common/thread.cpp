#include "platform/thread.h"

#include <exception>
#include <future>
#include <memory>
#include <thread>

Result<void> startThread(std::function<void()> body) {
    // The body starts only once its task is detached. The Windows build's
    // thread library hands the record of a task that ended before it was
    // detached to the next task started while the ended one is still exiting,
    // and the exiting task then writes into it: a later task has started with
    // a null argument and crashed (Asio's timer task, at start-up).
    auto detached = std::make_shared<std::promise<void>>();
    try {
        std::thread([ready = detached->get_future(), body = std::move(body)] {
            ready.wait();
            body();
        }).detach();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    detached->set_value();
    return {};
}
