#include "run/task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
Progress settled(const RunRecord& run) {
    // The task ends on its own thread; wait for the run to leave its busy state.
    for (int i = 0; i < 2000 && isBusy(run.snapshot().state); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return run.snapshot();
}

TEST(StartTask, EndsTheRunWhateverTheBodyDoes) {
    const struct {
        const char* name;
        std::function<Result<void>()> body;
        RunState state;
        std::string error;
        std::string note;
    } cases[] = {
        {"Succeeds", [] { return Result<void>{}; }, RunState::done, "", "finished"},
        {"Fails", [] { return Result<void>(fail("no disk")); }, RunState::error, "no disk", ""},
        {"Throws", []() -> Result<void> { throw std::runtime_error("bad alloc"); }, RunState::error,
         "bad alloc", ""},
        {"ThrowsAnything", []() -> Result<void> { throw 7; }, RunState::error,
         "שגיאה פנימית בלאנצ'ר", ""},
    };
    for (const auto& c : cases) {
        RunRecord run;
        ASSERT_TRUE(run.beginDownload());
        ASSERT_TRUE(startTask(run, c.body, [](Progress& p) { p.note = "finished"; })) << c.name;
        const Progress p = settled(run);
        EXPECT_EQ(p.state, c.state) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
        EXPECT_EQ(p.note, c.note) << c.name;
    }
}
}  // namespace
