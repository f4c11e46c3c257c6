#include "install/hash_pool.h"
#include "install_fakes.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::string content(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7);
    return s;
}

std::string hexOf(const std::string& s) {
    return sha256Hex(s).value();
}

TEST(HashFiles, GivesEachFileItsDigestInJobOrderOnAnyNumberOfTasks) {
    ScratchDir dir;
    // Around the read size: one byte short, exactly it, one past it, several reads.
    const std::vector<std::string> files = {content(0, 'a'),
                                            content(kHashRead - 1, 'b'),
                                            content(kHashRead, 'c'),
                                            content(kHashRead + 1, 'd'),
                                            content(3 * kHashRead + 5, 'e'),
                                            content(10, 'f')};
    std::vector<HashJob> jobs;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        dir.write("f" + std::to_string(i), files[i]);
        jobs.push_back({.file = dir.path() / ("f" + std::to_string(i)),
                        .size = static_cast<std::int64_t>(files[i].size())});
        total += jobs.back().size;
    }
    for (unsigned tasks : {1u, 3u, 8u, 50u}) {
        std::int64_t lastReport = -1;
        const auto out = hashFiles(jobs, tasks, [&](const HashProgress& p) {
            EXPECT_GE(p.bytesRead, lastReport) << "bytes read only grow";
            lastReport = p.bytesRead;
        });
        ASSERT_FALSE(out.failure) << tasks;
        ASSERT_EQ(out.digests.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(out.digests[i], hexOf(files[i])) << "file " << i << " on " << tasks;
        EXPECT_EQ(lastReport, total) << "the last report counts every byte";
    }
}

TEST(HashFiles, AFileOfAnotherLengthThanExpectedHasNoDigest) {
    ScratchDir dir;
    dir.write("grown", content(kHashRead * 2 + 3, 'g'));
    dir.write("shrunk", content(100, 'h'));
    const std::vector<HashJob> jobs = {{.file = dir.path() / "grown", .size = kHashRead / 2},
                                       {.file = dir.path() / "shrunk", .size = 101}};
    std::int64_t read = 0;
    const auto out = hashFiles(jobs, 2, [&](const HashProgress& p) { read = p.bytesRead; });
    EXPECT_FALSE(out.failure);
    EXPECT_EQ(out.digests, (std::vector<std::string>{"", ""}));
    EXPECT_LE(read, static_cast<std::int64_t>(kHashRead + 100)) << "a grown file is not read on";
}

TEST(HashFiles, AFileThatCannotBeReadStopsThePoolAndIsNamed) {
    ScratchDir dir;
    dir.write("a", "aaa");
    std::filesystem::create_directories(dir.path() / "folder");
    const std::vector<HashJob> jobs = {{.file = dir.path() / "a", .size = 3},
                                       {.file = dir.path() / "missing", .size = 4},
                                       {.file = dir.path() / "folder", .size = 0}};
    const auto out = hashFiles(jobs, 1, [](const HashProgress&) {});
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->job, 1u) << "largest first: the missing file comes first";
    EXPECT_NE(out.failure->error.message.find("missing"), std::string::npos)
        << out.failure->error.message;
}

TEST(HashFiles, NoJobsNoDigests) {
    int reports = 0;
    const auto out = hashFiles({}, 4, [&](const HashProgress& p) {
        ++reports;
        EXPECT_EQ(p.bytesRead, 0);
    });
    EXPECT_TRUE(out.digests.empty());
    EXPECT_FALSE(out.failure);
    EXPECT_EQ(reports, 1);
}

TEST(HashTasks, AtLeastOneAtMostEight) {
    EXPECT_GE(hashTasks(), 1u);
    EXPECT_LE(hashTasks(), kMostHashTasks);
}
}  // namespace
