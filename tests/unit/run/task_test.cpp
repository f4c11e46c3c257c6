/*
 * Runs task bodies that succeed, fail or throw through startTask and checks how each leaves the
 * run record. The run is begun first, startTask takes it over, and the test polls until the state
 * is no longer busy. Two more tests use the record alone, for the repair state and the list of
 * kept failures.
 */
#include "run/task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
// Gives up after 2000 waits of 5 ms, about ten seconds. The snapshot is then still busy and the
// caller's state check fails, so a stuck task cannot hang the test.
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
        // The last argument runs for a success only: the failing and throwing cases expect an
        // empty note.
        ASSERT_TRUE(startTask(run, c.body, [](Progress& p) { p.note = "finished"; })) << c.name;
        const Progress p = settled(run);
        EXPECT_EQ(p.state, c.state) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
        EXPECT_EQ(p.note, c.note) << c.name;
    }
}
}  // namespace

TEST(RunRecord, ARepairIsBusyLikeADownloadAndStartsWithoutTheLastNote) {
    RunRecord run;
    run.update([](Progress& p) {
        p.note = "הגרסה פורסמה";
        p.file = "old.pak";
        p.error = "old";
        p.total = 9;
    });
    ASSERT_TRUE(run.beginRepair());
    const Progress p = run.snapshot();
    EXPECT_EQ(stateName(p.state), "repairing");
    EXPECT_TRUE(isBusy(p.state));
    EXPECT_EQ(p.note, "");
    EXPECT_EQ(p.file, "");
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.total, 0);
    EXPECT_FALSE(run.beginRepair());
    EXPECT_FALSE(run.beginDownload());
    EXPECT_FALSE(run.beginPublish());
    EXPECT_FALSE(run.beginCheck());
    EXPECT_FALSE(run.markUnlessDownloading()) << "an uninstall waits for the repair";
    run.finish({}, [](Progress& q) { q.note = "כל הקבצים תקינים"; });
    EXPECT_EQ(run.snapshot().note, "כל הקבצים תקינים");
    EXPECT_TRUE(run.beginDownload());
}

// Odd numbers fail as downloads, even ones as checks, so both kinds share one list. With "game 24"
// there are 24 failures; keeping 20 drops 1 to 4 and leaves "download 5" in front.
TEST(RunRecord, KeepsTheLastTwentyFailuresOldestFirstThroughAReset) {
    RunRecord run;
    for (int i = 1; i <= 23; ++i) {
        if (i % 2) {
            ASSERT_TRUE(run.beginDownload());
            run.finish(fail("download " + std::to_string(i)), {});
        } else {
            const auto mark = run.beginCheck();
            ASSERT_TRUE(mark);
            run.endCheck(*mark, fail("check " + std::to_string(i)));
        }
    }
    ASSERT_TRUE(run.beginDownload());
    run.finish({}, {});  // a success is no failure
    // The mark can be dereferenced because the download above has finished; during a busy run it
    // would be empty.
    run.reset(*run.markUnlessDownloading());
    run.noteFailure("game 24");
    const auto kept = run.failures();
    ASSERT_EQ(kept.size(), kFailuresKept);
    EXPECT_EQ(kept.front().message, "download 5");
    EXPECT_EQ(kept[1].message, "check 6");
    EXPECT_EQ(kept.back().message, "game 24");
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_LE(kept[i - 1].time, kept[i].time);
}
