/*
 * Follows a launcher update through its stages: checking the package, writing the new executable,
 * swapping it in, handing over to it and removing what is left. The stages meet only in files
 * beside the executable: a download leaves EXE.new, the swap turns the running file into EXE.old
 * and EXE.new into EXE, and a new file that will not start ends as EXE.failed. Each test lays out
 * the files as the stage before would leave them. Clock, server and process start are fakes, so no
 * test waits in real time or starts a program.
 */
#include "selfupdate/swap.h"
#include "fake_clock.h"
#include "install_fakes.h"
#include "platform/sha256.h"
#include "selfupdate/cleanup.h"
#include "selfupdate/download.h"
#include "selfupdate/release.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
const std::string kNewExe = "new launcher bytes \x7f\x45\x4c\x46 and more";

// Changes ASCII letters only, where the cases lie 32 apart: 'a' is 97 and 'A' is 65.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    return s;
}

// An empty entry list stands for a package that is no zip at all. Its digest is still right, so
// the error comes from reading the archive and not from the digest check.
struct PackageCase {
    const char* name;
    std::vector<ZipSpec> entries;
    std::optional<std::string> error;  // none: kNewExe is the result
    // Puts the digest of other bytes in the record while the archive itself stays good.
    bool wrongZipDigest = false;
};

class VerifiedExecutableTest : public testing::TestWithParam<PackageCase> {};

// The file name must match as a whole but in any case, below any folders, with slashes or
// backslashes: notZAVU.exe and ZAVU.exe.bak do not count. The first match decides. If it is stale,
// encrypted or corrupt the package is refused, even when a later entry holds the right bytes.
TEST_P(VerifiedExecutableTest, ChecksBothDigestsAndTakesTheFirstMatch) {
    const PackageCase& c = GetParam();
    const std::string package = c.entries.empty() ? std::string("not a zip") : buildZip(c.entries);
    // Upper-case digests in the record are as good as lower-case ones.
    const LauncherRelease release{.version = "3.6.0",
                                  .zipSha256 = upper(c.wrongZipDigest ? sha256Hex("other").value()
                                                                      : sha256Hex(package).value()),
                                  .exeSha256 = upper(sha256Hex(kNewExe).value())};
    const auto got = verifiedExecutable(package, release);
    if (!c.error) {
        ASSERT_TRUE(got) << got.error().message;
        EXPECT_EQ(*got, kNewExe);
    } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, *c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifiedExecutableTest,
    testing::Values(
        PackageCase{"AtTheTop", {{.name = "ZAVU.exe", .content = kNewExe}}, std::nullopt},
        PackageCase{"NestedUpperCaseBackslashes",
                    {{.name = "readme.txt", .content = "x"},
                     {.name = "Win64\\Bin\\zavu.EXE", .content = kNewExe}},
                    std::nullopt},
        PackageCase{
            "StoredWithDescriptor",
            {{.name = "a/b/ZAVU.exe", .content = kNewExe, .deflate = false, .descriptor = true}},
            std::nullopt},
        PackageCase{"WrongPackageDigest",
                    {{.name = "ZAVU.exe", .content = kNewExe}},
                    "החתימה של קובץ ה-zip לא תואמת",
                    true},
        PackageCase{"NotAnArchive", {}, "zip: not a valid zip file"},
        PackageCase{"NoExecutable",
                    {{.name = "ZAVU.exe.bak", .content = kNewExe},
                     {.name = "notZAVU.exe", .content = kNewExe},
                     {.name = "ZAVU.exe/", .content = ""}},
                    "ZAVU.exe לא נמצא בקובץ העדכון"},
        PackageCase{"FirstMatchWrongSecondRight",
                    {{.name = "old/ZAVU.exe", .content = "stale"},
                     {.name = "ZAVU.exe", .content = kNewExe}},
                    "החתימה של ZAVU.exe לא תואמת"},
        // Entries other than the executable may be anything, even encrypted.
        PackageCase{"EncryptedUnrelatedEntry",
                    {{.name = "extras/secret.dat", .content = "s", .encrypted = true},
                     {.name = "ZAVU.exe", .content = kNewExe}},
                    std::nullopt},
        PackageCase{"EncryptedExecutable",
                    {{.name = "ZAVU.exe", .content = kNewExe, .encrypted = true},
                     {.name = "x/ZAVU.exe", .content = kNewExe}},
                    "zip: encrypted entries are not supported"},
        PackageCase{"FirstMatchCorrupt",
                    {{.name = "ZAVU.exe", .content = kNewExe, .wrongCrc = true},
                     {.name = "x/ZAVU.exe", .content = kNewExe}},
                    "zip: checksum error"}),
    [](const testing::TestParamInfo<PackageCase>& info) { return std::string(info.param.name); });

// Gives each test a folder with a launcher whose content is "old", so a test can tell by content
// which file ended up at which name.
class LauncherFolderTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zavu-selfupdate-" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder name depends only on the test name, so files of an earlier run that was
        // broken off could still be there.
        fs::remove_all(dir);
        fs::create_directories(dir);
        exe = dir / "ZAVU.exe";
        put(exe, "old");
    }
    void TearDown() override { fs::remove_all(dir); }

    static void put(const fs::path& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }
    // A file that cannot be opened gives "<missing>", an empty one gives "", so the two stay apart
    // in a failed comparison.
    static std::string content(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return in ? s.str() : "<missing>";
    }
    fs::path beside(const char* suffix) const { return besideExecutable(exe, suffix); }

    fs::path dir;
    fs::path exe;
};

TEST_F(LauncherFolderTest, SwapMovesTheRunningFileAsideAndTheNewOneIn) {
    put(beside(".new"), "new");
    // A backup left by an earlier update must not block the swap. It is replaced, and EXE.old then
    // holds the program that was running until now.
    put(beside(".old"), "from an earlier update");
    ASSERT_TRUE(swapExecutable(exe));
    EXPECT_EQ(content(exe), "new");
    EXPECT_EQ(content(beside(".old")), "old");
    EXPECT_FALSE(fs::exists(beside(".new")));
}

// Fails each of the two renames in turn. The messages differ: only the first, where the running
// file cannot be moved aside, suggests another folder. After both, EXE must hold the old program,
// or the user would be left without a launcher.
TEST_F(LauncherFolderTest, SwapFailuresRollBack) {
    // The running file cannot become EXE.old: a folder is in the way.
    put(beside(".new"), "new");
    // The folder needs content, because a plain remove or rename could get an empty one out of the
    // way.
    fs::create_directories(beside(".old") / "busy");
    auto first = swapExecutable(exe);
    ASSERT_FALSE(first);
    EXPECT_TRUE(
        first.error().message.starts_with("לא הצלחתי להחליף את הקובץ (נסה להפעיל מתיקייה אחרת): "))
        << first.error().message;
    EXPECT_EQ(content(exe), "old");
    EXPECT_FALSE(fs::exists(beside(".new"))) << "the downloaded file is removed";

    // EXE.new is gone, so the second rename fails and EXE.old moves back.
    fs::remove_all(beside(".old"));
    auto second = swapExecutable(exe);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().message.starts_with("לא הצלחתי להחליף את הקובץ: "))
        << second.error().message;
    EXPECT_EQ(content(exe), "old");
    EXPECT_FALSE(fs::exists(beside(".old")));
}

// The port must be free before the new process tries to listen on it, so the event order matters:
// the server closes 400 ms into the fake clock and the start comes later.
TEST_F(LauncherFolderTest, HandOverStartsTheNewExecutableAfterFreeingThePort) {
    FakeClock clock;
    std::vector<std::string> events;
    std::vector<ProcessOptions> started;
    handOverTo(exe, clock,
               {.closeServer =
                    [&] { events.push_back("closed at " + std::to_string(clock.elapsed() / 1ms)); },
                .start = [&](const ProcessOptions& o) -> Result<Process> {
                    events.push_back("started");
                    started.push_back(o);
                    // The start always fails here, so handOverTo may go on to try the old
                    // launcher. That is why the test asks for at least one start and looks only at
                    // the first.
                    return fail("not in a unit test");
                }});
    ASSERT_GE(started.size(), 1u);
    EXPECT_EQ(events.front(), "closed at 400");
    EXPECT_EQ(started[0].program, exe);
    EXPECT_EQ(started[0].workDir, dir);
    EXPECT_TRUE(started[0].args.empty());
    ASSERT_EQ(started[0].env.size(), 1u);
    EXPECT_EQ(started[0].env[0], (std::pair<std::string, std::string>{"ZAVU_RELAUNCH", "1"}));
}

// The first start finds the new program at EXE and fails. The new file then moves to EXE.failed,
// EXE.old moves back, and the second start uses the same path with the old content.
TEST_F(LauncherFolderTest, NewExecutableThatWillNotStartIsSetAsideAndTheOldOneRestarted) {
    // As the swap leaves it: the new file at EXE, the running one at EXE.old.
    put(exe, "new");
    put(beside(".old"), "old");
    FakeClock clock;
    std::vector<ProcessOptions> started;
    handOverTo(exe, clock, {.start = [&](const ProcessOptions& o) -> Result<Process> {
                   // Both starts name the same path, so the content found there at that moment is
                   // added as an extra argument. It is the only way to tell the two attempts apart
                   // later.
                   started.push_back(o);
                   // What is at EXE when each start is tried.
                   started.back().args.push_back(content(exe));
                   return fail("exec format error");
               }});
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].args.back(), "new");
    EXPECT_EQ(started[1].args.back(), "old");
    EXPECT_EQ(started[1].program, exe);
    EXPECT_TRUE(started[1].workDir.empty());
    EXPECT_TRUE(started[1].env.empty()) << "the restored launcher gets the environment unchanged";
    EXPECT_EQ(content(beside(".failed")), "new");
    EXPECT_EQ(content(exe), "old");
    EXPECT_FALSE(fs::exists(beside(".old")));
}

// EXE.failed is not a leftover and stays. Temporary files go only if their name begins with the
// launcher's own EXE.new; the one belonging to notes.txt must survive, since the folder may hold
// files of others.
TEST_F(LauncherFolderTest, LeftoversGoAtOnceWhenNothingHoldsThem) {
    put(beside(".new"), "half");
    put(beside(".old"), "old");
    put(beside(".failed"), "kept");
    // a killed writer's EXE.new, and a temporary of a file that is not the launcher's
    const auto deadWrite = beside(".new.tmp4294967295-0");
    const auto foreign = exe.parent_path() / "notes.txt.tmp4294967295-0";
    put(deadWrite, "half");
    put(foreign, "theirs");
    FakeClock clock;
    removeLeftovers(exe, clock);
    // The first attempt comes before any wait, so a normal start is not delayed.
    EXPECT_EQ(clock.slept(), 0s);
    EXPECT_FALSE(fs::exists(deadWrite));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_FALSE(fs::exists(beside(".new")));
    EXPECT_FALSE(fs::exists(beside(".old")));
    EXPECT_TRUE(fs::exists(beside(".failed")));
    EXPECT_EQ(content(exe), "old");
}

// Thirty attempts have 29 one-second waits between them, hence 29 s when the folder is never
// freed. Freed at 3 s, the attempts at 0, 1 and 2 s fail and the one at 3 s succeeds.
TEST_F(LauncherFolderTest, LeftoverThatCannotGoIsRetriedEverySecondThirtyTimes) {
    struct Case {
        std::optional<std::chrono::seconds> freedAt;
        std::chrono::seconds slept;
    };
    for (const Case c : {Case{3s, 3s}, Case{std::nullopt, 29s}}) {
        // A non-empty folder stands for the file of a launcher that still runs.
        fs::create_directories(beside(".old") / "held");
        FakeClock clock;
        clock.onSleep = [&](Clock::Duration t) {
            // Only the content goes, not EXE.old itself: the now empty folder can be removed, and
            // doing that is left to the next attempt.
            if (c.freedAt && t == *c.freedAt) fs::remove(beside(".old") / "held");
        };
        removeLeftovers(exe, clock);
        EXPECT_EQ(clock.slept(), Clock::Duration(c.slept));
        EXPECT_EQ(fs::exists(beside(".old")), !c.freedAt);
        fs::remove_all(beside(".old"));
    }
}
// The whole download against a scripted server: the package of the release's
// version, verified, then EXE.new on the disk with the mode of a program.
TEST_F(LauncherFolderTest, DownloadWritesTheVerifiedExecutableBesideTheRunningOne) {
    const std::string package = buildZip({{.name = "ZAVU.exe", .content = kNewExe}});
    FakeClock clock;
    FakeServer server(clock);
    server.on("/download?v=3.6.0", {{.body = package, .chunk = 7}});
    const LauncherRelease release{.version = "3.6.0",
                                  .zipSha256 = sha256Hex(package).value(),
                                  .exeSha256 = sha256Hex(kNewExe).value()};
    auto written = downloadLauncher(server.transport(), "http://game.test", release, exe);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(*written, beside(".new"));
    EXPECT_EQ(content(*written), kNewExe);
    // The mask drops the set-id and sticky bits, so only the nine permission bits are compared.
    // They must equal octal 755, without which the file could not be started on a POSIX system.
    EXPECT_EQ(fs::status(*written).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(content(exe), "old");
    // Nothing but the two executables may remain, so a temporary file left behind by the writer
    // would show up here.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path() == exe || entry.path() == *written) << entry.path();
}

// The answers fail at different points: by status, by a connection lost halfway through the body,
// and by one extra byte that only the digest can reveal. For the cut body the transport error is
// reported, not the digest mismatch that half a package would also cause.
TEST_F(LauncherFolderTest, AFailedDownloadLeavesNoNewExecutable) {
    const std::string package = buildZip({{.name = "ZAVU.exe", .content = kNewExe}});
    const LauncherRelease release{.version = "3.6.0",
                                  .zipSha256 = sha256Hex(package).value(),
                                  .exeSha256 = sha256Hex(kNewExe).value()};
    const struct {
        FakeAnswer answer;
        std::string error;
    } cases[] = {
        {{.status = 404, .body = "no such version"}, "HTTP 404"},
        {{.status = 502}, "HTTP 502"},
        {{.body = package.substr(0, package.size() / 2), .transportError = "connection reset"},
         "connection reset"},
        {{.body = package + "x"}, "החתימה של קובץ ה-zip לא תואמת"},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        FakeServer server(clock);
        server.on("/download?v=3.6.0", {c.answer});
        auto written = downloadLauncher(server.transport(), "http://game.test", release, exe);
        ASSERT_FALSE(written) << c.error;
        EXPECT_EQ(written.error().message, c.error);
        // Checked after each failure, because a file at EXE.new is what the swap would move into
        // place.
        EXPECT_FALSE(fs::exists(beside(".new"))) << c.error;
    }
}

TEST(FetchLauncherRelease, ReadsTheRecordOfA200AnswerOnly) {
    const std::string digest(64, 'a');
    const std::string record = R"({"version":"3.6.0","zipSha256":")" + digest +
                               R"(","exeSha256":")" + digest + R"(","notes":"n"})";
    FakeClock clock;
    FakeServer server(clock);
    // Both answers carry the same valid record, so the second fetch can fail only because of its
    // status 500.
    server.on("/launcher/version.json", {{.body = record}, {.status = 500, .body = record}});
    auto first = fetchLauncherRelease(server.transport(), "http://game.test");
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->version, "3.6.0");
    EXPECT_EQ(first->notes, "n");
    auto second = fetchLauncherRelease(server.transport(), "http://game.test");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "HTTP 500");
}
}  // namespace
