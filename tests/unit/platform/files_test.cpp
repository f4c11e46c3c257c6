/*
 * Exercises file reading, folder creation and size look-ups against real files in a scratch folder
 * that each test makes for itself. Most checks compare two routes to one answer: bytes written
 * against bytes read back, or a look-up through an open folder against a plain one by full path.
 * Failures are part of the contract too, so missing names, folders opened as files and files
 * standing where a folder is needed must all come back as errors.
 */
#include "platform/files.h"

#include "install_fakes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Masking with perms::all keeps the nine rwx bits and drops set-id and sticky bits, which a new
// folder may inherit from its parent and which would spoil an exact comparison.
std::filesystem::perms permsOf(const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
}
}  // namespace

TEST(ReadWholeFile, ReadsEveryByteAndReportsAMissingFile) {
    ScratchDir dir;
    // The early zero byte catches code that treats the content as a C string, and the final 'z'
    // catches a read that loses the tail.
    std::string content(200 * 1024, 'a');
    content[5] = '\0';
    content.back() = 'z';
    dir.write("big.bin", content);
    dir.write("empty", "");
    EXPECT_EQ(readWholeFile(dir.path() / "big.bin").value_or("failed"), content);
    // An empty file is a success with no bytes; the "failed" fallback keeps it distinct from an
    // error.
    EXPECT_EQ(readWholeFile(dir.path() / "empty").value_or("failed"), "");
    const auto missing = readWholeFile(dir.path() / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message.find("missing"), std::string::npos)
        << missing.error().message;
}

TEST(CreateDirectories, MakesEachMissingPartWith0755WhateverTheMask) {
    ScratchDir dir;
    // A mask that lets group members write, as some systems set it.
    const mode_t mask = ::umask(0002);
    // The trailing slash leaves an empty last part in the path, which must not count as a folder
    // to make. The mask is process-wide, so it is put back before the first assertion that can
    // leave the test.
    const auto made = createDirectories(dir.path() / "a/b/c/");
    ::umask(mask);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    using std::filesystem::perms;
    const perms expected = perms::owner_all | perms::group_read | perms::group_exec |
                           perms::others_read | perms::others_exec;
    for (const char* p : {"a", "a/b", "a/b/c"}) EXPECT_EQ(permsOf(dir.path() / p), expected) << p;

    EXPECT_TRUE(createDirectories(dir.path() / "a/b").has_value())
        << "an existing directory is success";
    // A regular file blocks the call both as a parent and as the last part; a name that merely
    // exists is not enough.
    dir.write("file", "x");
    EXPECT_FALSE(createDirectories(dir.path() / "file/below").has_value());
    EXPECT_FALSE(createDirectories(dir.path() / "file").has_value());
}

// The open-folder look-up answers as a plain look-up does, whatever the order
// and whatever is at the name.
TEST(FolderFiles, AnswersAsFileSizeInAnyOrder) {
    ScratchDir dir;
    dir.write("top", "1");
    dir.write("a/one", "22");
    dir.write("a/b/two", "333");
    dir.write("c/three", "4444");
    std::filesystem::create_directories(dir.path() / "a/dir");
    std::filesystem::create_symlink("../c/three", dir.path() / "a/link");
    std::filesystem::create_symlink("missing", dir.path() / "a/dangling");
    dir.write("file", "x");
    // One object serves all the look-ups below, so anything it keeps from one name must not
    // disturb the next.
    const FolderFiles folder(dir.path());
    // The order moves between folders, goes back to earlier ones and repeats names. Mixed in are a
    // folder, a good and a dangling link, a missing parent, a file used as a folder, and stray
    // slashes.
    const char* names[] = {"a/one",  "c/three", "a/b/two",    "a/one",   "top",
                           "a/dir",  "a/link",  "a/dangling", "a/none",  "none/x",
                           "file/x", "a/",      "a//one",     "c/three", "a/b/two"};
    for (const char* name : names) {
        const auto got = folder.size(name);
        const auto want = fileSize(dir.path() / name);
        ASSERT_EQ(got.has_value(), want.has_value()) << name;
        if (want)
            EXPECT_EQ(*got, *want) << name;
        else
            EXPECT_EQ(got.error().message, want.error().message) << name;
    }
}

TEST(InputFile, EveryReadPatternReadsTheSameBytesAndRefusesAFolder) {
    ScratchDir dir;
    // Past the steps in which read pages are handed back, with a ragged end.
    std::string content(21 * 1024 * 1024 + 17, '\0');
    // The step of 4093 is just under 4096, so the marks drift through the pages and a misplaced
    // block shows up in the comparison.
    for (std::size_t i = 0; i < content.size(); i += 4093) content[i] = static_cast<char>(i);
    dir.write("big.bin", content);
    std::filesystem::create_directories(dir.path() / "folder");
    for (const auto pattern :
         {ReadPattern::normal, ReadPattern::sequential, ReadPattern::dropBehind}) {
        auto file = InputFile::open(dir.path() / "big.bin", pattern);
        ASSERT_TRUE(file) << file.error().message;
        std::string got;
        std::string buffer(3 * 1024 * 1024, '\0');
        for (;;) {
            const auto n = file->read(buffer.data(), buffer.size());
            ASSERT_TRUE(n) << n.error().message;
            got.append(buffer.data(), *n);
            // A short count is taken as the end of the file, so read must fill the buffer until
            // then: seven full reads of 3 MiB, then one of 17 bytes.
            if (*n < buffer.size()) break;
        }
        EXPECT_EQ(got, content) << static_cast<int>(pattern);
        EXPECT_FALSE(InputFile::open(dir.path() / "folder", pattern)) << static_cast<int>(pattern);
    }
}
