/*
 * Tests the zip reader on archives held in memory, most of them made by buildZip and some by the
 * zip command. ZipArchive::open takes the bytes and lists the entries from the central directory;
 * read then goes to one entry's local header and data, so damage there surfaces at read and not at
 * open. Several tests patch single bytes at fixed offsets, which hold because the end record is 22
 * bytes, a directory header 46 plus the name, and a local header 30 plus the name.
 */
#include "platform/zip.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// One GiB, far above any content that is read with it here.
constexpr std::size_t kNoLimit = 1u << 30;

// For entries that must read well: an error is recorded as a test failure and an empty string
// returned, so the caller's comparison still runs.
std::string readAll(const ZipArchive& zip, std::size_t i, std::size_t limit = kNoLimit) {
    auto got = zip.read(zip.entries().at(i), limit);
    EXPECT_TRUE(got.has_value()) << (got ? "" : got.error().message);
    return got.value_or("");
}

// Repeats a 14-character text, shifted by 0, 1 or 2 every 997 bytes, so it deflates well yet a
// misplaced block is noticed. At i = 997 the index is 3 and the shift 1, which turns 'U' into 'V'.
std::string sample(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>("ZAVU launcher "[i % 14] + i / 997 % 3));
    return s;
}

TEST(ZipReaderTest, ReadsEntriesOfEachKindInDirectoryOrder) {
    const std::string big = sample(300000);
    const std::string bytes = buildZip({
        {.name = "stored.txt", .content = "plain bytes", .deflate = false},
        {.name = "Bin\\Win\\ZAVU.EXE", .content = big},
        {.name = "described.bin", .content = big.substr(7, 5000), .descriptor = true},
        {.name = "stored-described", .content = "abc", .deflate = false, .descriptor = true},
        {.name = "empty/", .content = "", .deflate = false},
    });
    const auto zip = ZipArchive::open(bytes);
    ASSERT_TRUE(zip) << zip.error().message;
    ASSERT_EQ(zip->entries().size(), 5u);
    // The name comes back as stored, with its backslashes and case untouched.
    EXPECT_EQ(zip->entries()[1].name, "Bin\\Win\\ZAVU.EXE");
    EXPECT_EQ(readAll(*zip, 0), "plain bytes");
    EXPECT_EQ(readAll(*zip, 1), big);
    EXPECT_EQ(readAll(*zip, 2), big.substr(7, 5000));
    EXPECT_EQ(readAll(*zip, 3), "abc");
    EXPECT_EQ(readAll(*zip, 4), "");
}

TEST(ZipReaderTest, ContentAtTheLimitIsWholeAndLongerContentIsCut) {
    const std::string text = sample(10000);
    for (bool deflate : {false, true}) {
        const std::string bytes = buildZip({{.name = "a", .content = text, .deflate = deflate}});
        const auto zip = ZipArchive::open(bytes);
        ASSERT_TRUE(zip);
        EXPECT_EQ(readAll(*zip, 0, text.size()), text);
        // Cutting is a success, not an error, even though the checksum in the archive covers all
        // 10000 bytes and cannot match the first 100.
        EXPECT_EQ(readAll(*zip, 0, 100), text.substr(0, 100));
    }
}

TEST(ZipReaderTest, ChecksumMismatchIsAReadError) {
    for (bool deflate : {false, true}) {
        const std::string bytes = buildZip(
            {{.name = "ZAVU.exe", .content = sample(4000), .deflate = deflate, .wrongCrc = true}});
        const auto zip = ZipArchive::open(bytes);
        ASSERT_TRUE(zip);
        const auto got = zip->read(zip->entries()[0], kNoLimit);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, "zip: checksum error");
    }
}

TEST(ZipReaderTest, DamagedArchivesFailWithoutReadingOutOfBounds) {
    const std::string good = buildZip({{.name = "ZAVU.exe", .content = sample(20000)}});
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;  // the directory is intact, the entry is not
    };
    std::string flipped = good;
    // The local header and the name "ZAVU.exe" fill bytes 0 to 37, so byte 40 is the third byte of
    // the data.
    flipped[40] ^= 0x55;  // inside the deflated data
    std::string hugeSize = good;
    // The directory's compressed size of the one entry, pointed past the end.
    const std::size_t central = good.size() - 22 - 46 - 8;
    // The compressed size is a little-endian field at offset 20. Setting its two low bytes makes
    // it at least 65535, more than the whole archive holds.
    hugeSize[central + 20] = '\xff';
    hugeSize[central + 21] = '\xff';
    std::string badLocal = good;
    // Breaks the "PK" signature of the local header, which open does not look at.
    badLocal[0] = 'Q';
    // Losing 30 bytes removes the end record and the 8-byte name before it. In "no data left" the
    // directory and end record are whole, but they sit far earlier than the offset recorded for
    // them.
    for (const Case& c : {
             Case{"empty", "", false},
             Case{"not a zip", "hello, this is not an archive at all", false},
             Case{"cut in the end record", good.substr(0, good.size() - 5), false},
             Case{"cut in the directory", good.substr(0, good.size() - 30), false},
             Case{"no data left", good.substr(0, 10) + good.substr(good.size() - 22 - 54), false},
             Case{"flipped data", flipped, true},
             Case{"entry past the end", hugeSize, true},
             Case{"local header missing", badLocal, true},
         }) {
        const auto zip = ZipArchive::open(c.bytes);
        if (!c.opens) {
            EXPECT_FALSE(zip) << c.name;
            continue;
        }
        ASSERT_TRUE(zip) << c.name;
        EXPECT_FALSE(zip->read(zip->entries()[0], kNoLimit)) << c.name;
    }
}

TEST(ZipReaderTest, UnsupportedMethodIsAnError) {
    std::string bytes = buildZip({{.name = "a", .content = "xyz", .deflate = false}});
    bytes[8] = 12;                            // local header: bzip2
    // The name is one byte long, so the directory header starts 47 bytes before the end record;
    // the method is at offset 10 there, against 8 in the local header.
    bytes[bytes.size() - 22 - 47 + 10] = 12;  // directory
    const auto zip = ZipArchive::open(bytes);
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->entries()[0].method, 12);
    EXPECT_FALSE(zip->read(zip->entries()[0], kNoLimit));
}

TEST(ZipReaderTest, AnEncryptedEntryIsListedButOnlyItsOwnReadFails) {
    const std::string bytes = buildZip({{.name = "secret.bin", .content = "s", .encrypted = true},
                                        {.name = "ZAVU.exe", .content = "plain"}});
    const auto zip = ZipArchive::open(bytes);
    ASSERT_TRUE(zip) << zip.error().message;
    ASSERT_EQ(zip->entries().size(), 2u);
    EXPECT_TRUE(zip->entries()[0].encrypted);
    const auto secret = zip->read(zip->entries()[0], kNoLimit);
    ASSERT_FALSE(secret);
    EXPECT_EQ(secret.error().message, "zip: encrypted entries are not supported");
    EXPECT_EQ(readAll(*zip, 1), "plain");

    // Marked in the local header alone, it is refused all the same.
    std::string localOnly = buildZip({{.name = "ZAVU.exe", .content = "plain", .deflate = false}});
    // Bit 0 of the flags at offset 6 marks encryption. The directory's copy stays clear, so the
    // entry is listed as plain and read has to check the local header itself.
    localOnly[6] |= 0x01;
    const auto marked = ZipArchive::open(localOnly);
    ASSERT_TRUE(marked);
    EXPECT_FALSE(marked->entries()[0].encrypted);
    EXPECT_FALSE(marked->read(marked->entries()[0], kNoLimit));
}

TEST(ZipReaderTest, BombInflatesNoFurtherThanTheLimit) {
    // Four gigabytes of zeros in some four megabytes.
    const std::string bytes =
        buildZip({{.name = "ZAVU.exe", .rawDeflate = zeroBomb(4), .claimedSize = 0xFFFFFFFF}});
    ASSERT_LT(bytes.size(), 8u << 20);
    const auto zip = ZipArchive::open(bytes);
    ASSERT_TRUE(zip);
    // The claimed size is far above the limit, so the output must be bounded while inflating; 3
    // MiB of zeros is then a normal, cut result.
    const auto got = zip->read(zip->entries()[0], 3u << 20);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got->size(), 3u << 20);
    EXPECT_EQ(got->find_first_not_of('\0'), std::string::npos);
}

// Archives written by Info-ZIP, when it is installed.
class ZipToolTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("zip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
        dir =
            std::filesystem::temp_directory_path() /
            ("zavu-zip-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir / "pkg" / "Bin");
    }
    // Runs after a skipped SetUp as well, when dir is still empty and there is nothing to remove.
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& rel, const std::string& content) {
        std::ofstream(dir / rel, std::ios::binary) << content;
    }
    // Runs the command inside dir, so its names are relative, and returns the bytes of out.zip,
    // which the command must have written there.
    std::string archive(const std::string& command) {
        const std::string cmd = "cd '" + dir.string() + "' && " + command;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(dir / "out.zip", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir;
};

TEST_F(ZipToolTest, ReadsNestedFoldersStoredAndDeflated) {
    const std::string exe = sample(120000);
    write("pkg/Bin/ZAVU.EXE", exe);
    write("pkg/readme.txt", "hi");
    for (const char* level : {"-0", "-9"}) {
        // zip updates an archive that already exists, so the one left from the previous level has
        // to go first.
        std::filesystem::remove(dir / "out.zip");
        const std::string bytes = archive(std::string("zip -q -r ") + level + " out.zip pkg");
        const auto zip = ZipArchive::open(bytes);
        ASSERT_TRUE(zip) << zip.error().message;
        bool found = false;
        for (std::size_t i = 0; i < zip->entries().size(); ++i) {
            // With -r the folders get entries of their own, so the file is found by name and not
            // by position.
            if (zip->entries()[i].name != "pkg/Bin/ZAVU.EXE") continue;
            found = true;
            EXPECT_EQ(readAll(*zip, i), exe) << level;
        }
        EXPECT_TRUE(found) << level;
    }
}

TEST_F(ZipToolTest, ReadsAStreamedArchiveWithDataDescriptors) {
    const std::string exe = sample(70000);
    write("exe.bin", exe);
    // Written to a pipe, zip cannot seek back and puts sizes after the data.
    const std::string bytes = archive("cat exe.bin | zip -q - - | cat > out.zip");
    const auto zip = ZipArchive::open(bytes);
    ASSERT_TRUE(zip) << zip.error().message;
    ASSERT_EQ(zip->entries().size(), 1u);
    EXPECT_EQ(readAll(*zip, 0), exe);
}
}  // namespace
