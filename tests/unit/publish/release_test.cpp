/*
 * Covers the steps that turn a folder into a release. collectRelease walks the tree into entries
 * of path, size and digest sorted by path; releaseVersion and buildManifest derive the version and
 * total from those entries; fileBody streams one file for upload and checks it against the size
 * and digest taken earlier. The walk and upload tests use real files in a TempDir, while the
 * version tests use fixed times and entries so that their results can be written out exactly.
 */
#include "publish/release.h"
#include "publish/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace {
// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at once out of each other's
        // folders.
        path_ = fs::temp_directory_path() /
                ("zavu-publish-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    // The error_code form does not throw on a file system error, which matters in a destructor.
    // remove_all deletes a link and not what it points to, so links to a parent folder made by the
    // tests do no harm.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

    // nullopt makes an empty folder.
    void put(const std::string& rel, std::optional<std::string> content) {
        const fs::path p = path_ / rel;
        if (!content) {
            fs::create_directories(p);
            return;
        }
        fs::create_directories(p.parent_path());
        // An existing file is replaced whole, which the change tests rely on. The temporary stream
        // closes at the end of the statement, so the bytes are written before anyone hashes the
        // file.
        std::ofstream(p, std::ios::binary) << *content;
    }

private:
    fs::path path_;
};

std::vector<std::string> pathsOf(const std::vector<FileEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.path);
    return out;
}

// Keys of tree are paths below the release folder; a nullopt value stands for an empty folder.
// Expected holds the paths in the exact order they must be listed.
struct TreeCase {
    const char* name;
    std::map<std::string, std::optional<std::string>> tree;
    std::vector<std::string> expected;
};

class ReleaseTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(ReleaseTreeTest, ListsTheFilesThatBelongToTheRelease) {
    TempDir dir;
    for (const auto& [rel, content] : GetParam().tree) dir.put(rel, content);
    auto entries = collectRelease(dir.path());
    ASSERT_TRUE(entries) << entries.error().message;
    EXPECT_EQ(pathsOf(*entries), GetParam().expected);
}

// Names are compared as bytes over the whole relative path, not folder by folder. In
// DotBeforeSlash, "a.txt" and "a/b" differ at the second byte, where '.' is 0x2e and '/' is 0x2f.
INSTANTIATE_TEST_SUITE_P(
    Trees, ReleaseTreeTest,
    testing::Values(
        // Hidden files and the top-level config.json stay out; hidden folders are entered.
        TreeCase{
            "HiddenAndConfig",
            {{"Game.exe", "g"},
             {"web/index.html", "i"},
             {".gitignore", "x"},
             {"config.json", "{}"},
             {"web/config.json", "{}"},
             {"web/.cache/x.bin", "b"},
             {".git/HEAD", "ref"}},
            {".git/HEAD", "Game.exe", "web/.cache/x.bin", "web/config.json", "web/index.html"}},
        // "." sorts before "/", although the walk visits the folder a first.
        TreeCase{"DotBeforeSlash", {{"a.txt", "1"}, {"a/b", "2"}}, {"a.txt", "a/b"}},
        // Byte order: upper case before lower case, bytes above 0x7f last.
        TreeCase{"ByteOrder",
                 {{"b", ""}, {"B", ""}, {"a", ""}, {"\xd7\x90.txt", ""}, {"_", ""}},
                 {"B", "_", "a", "b", "\xd7\x90.txt"}},
        // Only the exact top-level name is the launcher's config file.
        TreeCase{"ConfigElsewhere",
                 {{"Config.json", "{}"},
                  {"sub/config.json", "{}"},
                  {"sub/.hidden", "h"},
                  {"empty", std::nullopt}},
                 {"Config.json", "sub/config.json"}},
        TreeCase{"EmptyFolder", {{"nothing/here", std::nullopt}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReleaseTree, RecordsSizeAndDigestOfEachFile) {
    TempDir dir;
    dir.put("x", "x");
    dir.put("empty", "");
    auto entries = collectRelease(dir.path());
    ASSERT_TRUE(entries) << entries.error().message;
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].path, "empty");
    // An empty file is still an entry, with size 0 and the SHA-256 of no input.
    EXPECT_EQ((*entries)[0].size, 0);
    EXPECT_EQ((*entries)[0].sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ((*entries)[1].size, 1);
    EXPECT_EQ((*entries)[1].sha256,
              "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881");
}

TEST(ReleaseTree, AMissingFolderIsAnError) {
    TempDir dir;
    auto entries = collectRelease(dir.path() / "gone");
    ASSERT_FALSE(entries);
    EXPECT_NE(entries.error().message.find("gone"), std::string::npos);
}

struct LinkCase {
    const char* name;
    const char* link;    // made in the folder sub
    const char* target;  // relative to the release folder; "" is the folder itself
    // Set: the walk fails naming the link. Unset: the walk lists these entries.
    bool fails;
    std::vector<std::string> expected;
};

class ReleaseLinkTest : public testing::TestWithParam<LinkCase> {};

// Links are read as files and never entered, so the walk is the same on every system.
TEST_P(ReleaseLinkTest, ALinkToAFolderIsNotFollowed) {
    const LinkCase& c = GetParam();
    TempDir dir;
    dir.put("Game.exe", "g");
    dir.put("sub/f", "1");
    // The target is joined to the release folder, so a link inside sub does not need a path
    // relative to itself. An empty target leaves the release folder, and ".." its parent.
    const fs::path target = dir.path() / c.target;
    const fs::path link = dir.path() / "sub" / c.link;
    std::error_code ec;
    // Windows has separate kinds of link for files and folders, so the call must match the target.
    // A dangling target is no folder and gets a file link.
    if (fs::is_directory(target)) {
        fs::create_directory_symlink(target, link, ec);
    } else {
        fs::create_symlink(target, link, ec);
    }
    // Some systems or accounts may not create links; that skips the case and does not fail it.
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    auto entries = collectRelease(dir.path());
    if (c.fails) {
        ASSERT_FALSE(entries);
        EXPECT_NE(entries.error().message.find(c.link), std::string::npos)
            << entries.error().message;
        return;
    }
    ASSERT_TRUE(entries) << entries.error().message;
    EXPECT_EQ(pathsOf(*entries), c.expected);
    for (const auto& e : *entries) {
        if (e.path == std::string("sub/") + c.link) {
            // Game.exe holds one byte, whereas the link's own length would be that of its target
            // path.
            EXPECT_EQ(e.size, 1) << "hashed as its target";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, ReleaseLinkTest,
    testing::Values(LinkCase{"ToTheReleaseFolder", "loop", "", true, {}},
                    LinkCase{"ToAParentOfIt", "up", "..", true, {}},
                    LinkCase{"Dangling", "gone", "missing", true, {}},
                    LinkCase{
                        "ToAFile", "copy", "Game.exe", false, {"Game.exe", "sub/copy", "sub/f"}},
                    // Hidden names are skipped before anything is read.
                    LinkCase{"HiddenToAFolder", ".loop", "", false, {"Game.exe", "sub/f"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReleaseTree, ANameThatIsNotUnicodeIsAnError) {
    TempDir dir;
    dir.put("Game.exe", "g");
    // A stray byte on POSIX, an unpaired surrogate on Windows.
    using Char = fs::path::value_type;
    // Braces make a string of two characters, 'x' and the bad unit, whose value depends on the
    // width of the path's character type.
    const fs::path::string_type bad{Char('x'),
                                    static_cast<Char>(sizeof(Char) == 1 ? 0xFF : 0xD800)};
    dir.put("sub/ok", "1");
    std::ofstream(dir.path() / "sub" / fs::path(bad), std::ios::binary) << "2";
    // The stream reports nothing when the file system refuses the name, so the file's existence
    // decides whether the test can go on.
    if (!fs::exists(dir.path() / "sub" / fs::path(bad)))
        GTEST_SKIP() << "cannot make such a name here";
    auto entries = collectRelease(dir.path());
    ASSERT_FALSE(entries);
    // The message is searched for the readable folder name, since the file's own name has no valid
    // text form.
    EXPECT_NE(entries.error().message.find("sub"), std::string::npos) << entries.error().message;
}

// Takes calendar numbers as people write them; std::tm counts years from 1900 and months from 0,
// so May 2025 becomes 125 and 4. Fields not set here, seconds included, stay zero.
std::tm at(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// Fixed entries already in path order. The version's digest part depends on their paths, so
// editing an entry means working out the expected versions again.
const std::vector<FileEntry> kRelease = {
    {"Game.exe", 4, "6ca5cab77e702c787b4c14b3d3bf26bad43da606be6eed04ab0b9720120ae081"},
    {"web/index.html", 6, "b7d082ee12e91b756ea22e8513b8594eebcf5d39fab813da3cb55794dc888ad7"},
};

struct VersionCase {
    std::tm time;
    std::vector<FileEntry> entries;
    std::string expected;
};

class ReleaseVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(ReleaseVersionTest, IsLocalTimeAndSixDigestDigits) {
    const auto& c = GetParam();
    const std::string v = releaseVersion(c.time, c.entries).value();
    EXPECT_EQ(v, c.expected);
    // Ten characters of date, four of time, six of digest and two dashes. Zero padding keeps this
    // length, as in 2025.01.02-0304.
    EXPECT_EQ(v.size(), 22u);
}

// With no entries the digest part is e3b0c4, the start of the SHA-256 of empty input, so the list
// itself adds no bytes when it is empty.
INSTANTIATE_TEST_SUITE_P(
    Versions, ReleaseVersionTest,
    testing::Values(VersionCase{at(2025, 5, 7, 14, 5), kRelease, "2025.05.07-1405-74afa7"},
                    VersionCase{at(2025, 1, 2, 3, 4), kRelease, "2025.01.02-0304-74afa7"},
                    VersionCase{at(2024, 12, 31, 23, 59), kRelease, "2024.12.31-2359-74afa7"},
                    VersionCase{at(2025, 5, 7, 0, 0), {}, "2025.05.07-0000-e3b0c4"},
                    // A renamed file changes the digest part.
                    VersionCase{at(2025, 5, 7, 14, 5),
                                {kRelease[0], {"web/index.htm", 6, kRelease[1].sha256}},
                                "2025.05.07-1405-78a491"}));

TEST(ReleaseManifest, TotalsTheSizes) {
    const Manifest m = buildManifest(at(2025, 5, 7, 14, 5), kRelease).value();
    EXPECT_EQ(m.version, "2025.05.07-1405-74afa7");
    // The two sizes in kRelease, 4 and 6.
    EXPECT_EQ(m.total, 10);
    ASSERT_TRUE(m.files);
    EXPECT_EQ(m.files->size(), 2u);
}

// Reads the whole upload body the way the HTTP client does.
Result<std::string> drain(BodySource& source, std::size_t piece) {
    std::string out(piece, '\0');
    std::string all;
    for (;;) {
        // A count of zero means the end and an error ends the loop at once, dropping what was
        // gathered. Only the first *got bytes of the buffer belong to this piece.
        auto got = source.read(out.data(), piece);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) return all;
        all.append(out.data(), *got);
    }
}

TEST(UploadBody, SendsTheFileInPieces) {
    TempDir dir;
    const std::string content(3000, 'q');
    dir.put("f", content);
    auto hashed = hashFile(dir.path() / "f");
    ASSERT_TRUE(hashed);
    auto source = fileBody(dir.path() / "f", hashed->size, hashed->sha256);
    ASSERT_TRUE(source) << source.error().message;
    EXPECT_EQ(source->size, 3000);
    // The piece is smaller than the file, so 3000 bytes need at least three reads before the one
    // that returns zero.
    auto body = drain(*source, 1024);
    ASSERT_TRUE(body) << body.error().message;
    EXPECT_EQ(*body, content);
}

struct ChangeCase {
    const char* name;
    std::string before;
    std::string after;
};

class UploadChangeTest : public testing::TestWithParam<ChangeCase> {};

// The server must not receive a whole body under a digest that is no longer its own.
TEST_P(UploadChangeTest, AFileChangedSinceHashingFailsBeforeItsEnd) {
    TempDir dir;
    dir.put("f", GetParam().before);
    auto hashed = hashFile(dir.path() / "f");
    ASSERT_TRUE(hashed);
    // The change falls between hashing and opening, and the source is still given the old size and
    // digest. Opening succeeds even for the shorter file; the error has to come from reading.
    dir.put("f", GetParam().after);
    auto source = fileBody(dir.path() / "f", hashed->size, hashed->sha256);
    ASSERT_TRUE(source);
    // Small pieces spread the ten bytes over several reads. In SameSizeOtherBytes the length is
    // right and only the last byte differs, so nothing but the digest can show the change.
    auto body = drain(*source, 4);
    ASSERT_FALSE(body);
    EXPECT_NE(body.error().message.find("f:"), std::string::npos) << body.error().message;
}

INSTANTIATE_TEST_SUITE_P(Changes, UploadChangeTest,
                         testing::Values(ChangeCase{"Shorter", "abcdefghij", "abc"},
                                         ChangeCase{"SameSizeOtherBytes", "abcdefghij",
                                                    "abcdefghiX"}),
                         [](const auto& info) { return std::string(info.param.name); });

// On POSIX a folder can be opened for reading and fails only when read, so refusing it at this
// point takes a check of its own.
TEST(UploadBody, AFolderOrAMissingFileCannotBeOpened) {
    TempDir dir;
    dir.put("sub", std::nullopt);
    EXPECT_FALSE(fileBody(dir.path() / "sub", 0));
    EXPECT_FALSE(fileBody(dir.path() / "none", 0));
    EXPECT_FALSE(hashFile(dir.path() / "sub"));
}
}  // namespace
