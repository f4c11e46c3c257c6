/*
 * Checks that a RunRecord admits one job at a time: after beginPublish the other begin calls fail
 * until finish. Starting a publish clears the old note, starting a download the old error.
 */
#include "run/progress.h"

#include <gtest/gtest.h>

namespace {
TEST(RunRecord, OnlyOneDownloadOrPublishAtATime) {
    RunRecord run;
    run.update([](Progress& p) {
        p.checked = true;
        p.note = "old";
    });
    ASSERT_TRUE(run.beginPublish());
    EXPECT_FALSE(run.beginDownload());
    EXPECT_FALSE(run.beginPublish());
    EXPECT_FALSE(run.beginCheck());
    Progress p = run.snapshot();
    EXPECT_EQ(p.state, RunState::publishing);
    EXPECT_TRUE(p.checked) << "a publish keeps only the check result";
    EXPECT_EQ(p.note, "");
    run.finish(fail("refused"), {});
    EXPECT_TRUE(run.beginDownload());
    EXPECT_EQ(run.snapshot().error, "");
}
}  // namespace
