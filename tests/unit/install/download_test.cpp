/*
 * Runs fetching, sweeping, uninstalling and progress reporting against a scripted server, a fake
 * clock and a scratch directory. Tests of whole runs share one path: publish queues the blobs and
 * a manifest, the test may then replace one blob's answers, download runs, and the directory, the
 * progress record, the request counts and the slept time are compared with what is expected.
 * Answers and hooks must be in place before the run they are to affect. The hooks onRequest and
 * onSleep are called in the middle of a run, which is how tests see or change its intermediate
 * states.
 */
#include "install/download.h"

#include "install/check.h"
#include "install/lookahead.h"
#include "install/maintenance.h"
#include "install_fakes.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

namespace {
FileEntry entryFor(const std::string& path, const std::string& content) {
    return FileEntry{path, static_cast<std::int64_t>(content.size()), sha256Hex(content).value()};
}

// The path holds the hash alone, so entries with equal content share one blob and its answers.
std::string blobPath(const FileEntry& e) {
    return "/game/blob/" + e.sha256;
}

// Entries keep the order given, which the tests on order and partial failure rely on. A later call
// with another version replaces the manifest answer, and a test that wants bad answers for a blob
// sets them after this call.
void publish(InstallRig& rig, const std::string& version,
             const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<FileEntry> entries;
    for (const auto& [path, content] : files) {
        entries.push_back(entryFor(path, content));
        rig.server.on(blobPath(entries.back()), {{.body = content}});
    }
    rig.server.on("/game/manifest.json",
                  {{.body = encodeManifest(Manifest{.version = version, .files = entries})}});
}

const auto noProgress = [](std::int64_t) {};
}  // namespace

TEST(FetchBlob, BadAnswersNeverTouchTheGameFile) {
    const std::string content(600 * 1024, 'n');
    const FileEntry entry = entryFor("data/a.pak", content);
    // Same length as the right content with one byte changed, so only the hash can tell them
    // apart.
    std::string wrong = content;
    wrong[1000] = 'X';
    struct Case {
        const char* name;
        FakeAnswer answer;
        std::string error;  // a prefix
        // Only a broken connection leaves the partial file. A body that ended normally but failed
        // a check, or an error status, leaves nothing behind.
        bool partStays;
    };
    // Too many bytes are reported as a wrong size, but a body that ends early without a transport
    // error is reported as a bad hash. The broken connection delivers half of the 614,400 bytes.
    const Case cases[] = {
        {"one byte too many", {.body = content + "X"}, kWrongSize, false},
        {"right size, wrong bytes", {.body = wrong}, kBadHash, false},
        {"cut short", {.body = content.substr(0, 1000)}, kBadHash, false},
        {"connection breaks",
         {.body = content.substr(0, 300 * 1024), .transportError = "broken"},
         "broken",
         true},
        {"status", {.status = 503, .body = "busy"}, "HTTP 503", false},
    };
    for (const auto& c : cases) {
        InstallRig rig;
        rig.dir.write("data/a.pak", "old");
        rig.server.on(blobPath(entry), {c.answer});
        const auto got = fetchBlob(rig.in, entry, rig.dir.path() / "data/a.pak", noProgress);
        ASSERT_FALSE(got.has_value()) << c.name;
        EXPECT_TRUE(got.error().message.starts_with(c.error))
            << c.name << ": " << got.error().message;
        // The old game file stays whole in every case, because a download reaches the final name
        // only after it has been verified.
        EXPECT_EQ(rig.dir.read("data/a.pak"), "old") << c.name;
        EXPECT_EQ(rig.dir.exists("data/a.pak.part"), c.partStays) << c.name;
    }
}

TEST(FetchBlob, PutsAVerifiedFileInPlaceAndReportsPerBuffer) {
    InstallRig rig;
    const std::string content(kReadBuffer * 2 + 5, 'g');
    const FileEntry entry = entryFor("sub/dir/x.bin", content);
    // Chunks of 10,000 bytes do not divide a buffer evenly: 26 of them make 260,000 bytes and the
    // 27th crosses the end of the first buffer. Reports must follow the buffers all the same.
    rig.server.on(blobPath(entry), {{.body = content, .chunk = 10000}});
    // The file is too small to be resumed, so this leftover must be overwritten and not continued.
    rig.dir.write("sub/dir/x.bin.part", "stale leftover");
    std::vector<std::int64_t> reports;
    ASSERT_TRUE(fetchBlob(rig.in, entry, rig.dir.path() / "sub/dir/x.bin",
                          [&](std::int64_t n) { reports.push_back(n); }));
    EXPECT_EQ(rig.dir.read("sub/dir/x.bin"), content);
    EXPECT_FALSE(rig.dir.exists("sub/dir/x.bin.part"));
    // Two full buffers of 262,144 bytes and a last report for the remaining 5. The values are
    // running totals, not increments.
    EXPECT_EQ(reports, (std::vector<std::int64_t>{262144, 524288, 524293}));

    // An empty body fills no buffer, yet the file still has to be created and put in place.
    const FileEntry empty = entryFor("empty.dat", "");
    rig.server.on(blobPath(empty), {{.body = ""}});
    ASSERT_TRUE(fetchBlob(rig.in, empty, rig.dir.path() / "empty.dat", noProgress));
    EXPECT_TRUE(rig.dir.exists("empty.dat"));
}

// A release that dropped data/* left an empty "data" directory; a later one
// ships a file of that name. A directory with content is not removed for it.
TEST(FetchBlob, TakesThePlaceOfAnEmptyDirectory) {
    struct Case {
        const char* inside;  // a file in the directory, or none
        bool placed;
    };
    for (const Case c : {Case{nullptr, true}, Case{"saves.dat", false}}) {
        InstallRig rig;
        std::filesystem::create_directories(rig.dir.path() / "data");
        // With a file inside, the directory must survive and the fetch must fail; without one, the
        // directory gives way to the new file.
        if (c.inside) rig.dir.write(std::string("data/") + c.inside, "mine");
        const FileEntry entry = entryFor("data", "now a file");
        rig.server.on(blobPath(entry), {{.body = "now a file"}});
        const auto got = fetchBlob(rig.in, entry, rig.dir.path() / "data", noProgress);
        EXPECT_EQ(got.has_value(), c.placed) << (c.inside ? c.inside : "empty");
        if (c.placed) {
            EXPECT_EQ(rig.dir.read("data"), "now a file");
        } else {
            EXPECT_EQ(rig.dir.read(std::string("data/") + c.inside), "mine");
        }
    }
}

TEST(Download, RetriesEachFileFiveTimesWithPauses) {
    struct Case {
        int failures;
        bool ok;
        Clock::Duration slept;
    };
    // The pauses grow by two seconds: 1, 3, 5, 7 and 9. Two failures cost 1 + 3 = 4 s and four
    // cost 16 s. Five cost 25 s, so the last failure is followed by its pause too, although no
    // attempt comes after it.
    const Case cases[] = {{0, true, 0s}, {2, true, 4s}, {4, true, 16s}, {5, false, 25s}};
    for (const auto& c : cases) {
        InstallRig rig;
        publish(rig, "2", {{"Game.exe", "MZ"}});
        const FileEntry e = entryFor("Game.exe", "MZ");
        // "MZX" is one byte longer than the entry says, which gives the wrong-size error expected
        // below.
        std::deque<FakeAnswer> answers(c.failures, FakeAnswer{.body = "MZX"});
        answers.push_back({.body = "MZ"});
        rig.server.on(blobPath(e), answers);
        const auto got = download(rig.in);
        EXPECT_EQ(got.has_value(), c.ok) << c.failures;
        EXPECT_EQ(rig.clock.slept(), c.slept) << c.failures;
        // After five failures the right answer is still in the queue, but it is not asked for.
        EXPECT_EQ(rig.server.requests(blobPath(e)), std::min(c.failures + 1, 5)) << c.failures;
        if (!c.ok) {
            EXPECT_EQ(got.error().message, "ההורדה של Game.exe נכשלה: " + std::string(kWrongSize));
        }
        EXPECT_EQ(rig.dir.exists(kLocalManifestName), c.ok);
    }
}

// During each pause the record names the attempt that failed and the pause
// before the next one; the last failure has no next attempt to wait for.
TEST(Download, ReportsEachAttemptAndThePauseBeforeTheNext) {
    for (const bool fetchedAhead : {true, false}) {
        InstallRig rig;
        // Two bytes are fetched ahead as a small file, while two full buffers go through the
        // streaming path. Both paths must report attempts alike.
        const std::string right = fetchedAhead ? "MZ" : std::string(kReadBuffer * 2, 'm');
        publish(rig, "2", {{"Game.exe", right}});
        const FileEntry e = entryFor("Game.exe", right);
        rig.server.on(blobPath(e), std::deque<FakeAnswer>(5, FakeAnswer{.body = right + "X"}));
        std::vector<std::tuple<int, int, std::int64_t>> seen;
        // The hook also runs for the sleeps between chunks, so what it collects has to be filtered
        // below.
        rig.clock.onSleep = [&](Clock::Duration) {
            const Progress p = rig.state.snapshot();
            seen.emplace_back(p.attempt, p.attempts, p.retryIn);
        };
        ASSERT_FALSE(download(rig.in));
        const std::vector<std::tuple<int, int, std::int64_t>> want{
            {1, 5, 1}, {2, 5, 3}, {3, 5, 5}, {4, 5, 7}, {5, 5, 0}};
        std::vector<std::tuple<int, int, std::int64_t>> pauses;
        // The number of attempts is 5 only while a failure is being reported, which separates
        // retry pauses from the sleeps of arriving chunks.
        for (const auto& s : seen)
            if (std::get<1>(s) == 5) pauses.push_back(s);
        EXPECT_EQ(pauses, want) << fetchedAhead;
    }
}

TEST(Download, ARefusedPathStopsTheRunWithEarlierFilesInPlace) {
    using namespace std::string_literals;
    // The s suffix matters for the last name: it keeps the zero byte and the x after it, where a
    // plain literal would end at "config.json". The empty name is refused as well.
    for (const std::string& hostile : {"../x"s, ""s, "C:/x"s, "config.json\0x"s}) {
        InstallRig rig;
        rig.dir.write("config.json", "token");
        // The refused path stands between two good entries, so the test can tell what was done
        // before it from what was not done after it.
        std::vector<FileEntry> entries = {entryFor("a.txt", "a"),
                                          FileEntry{hostile, 1, sha256Hex("x").value()},
                                          entryFor("b.txt", "b")};
        rig.server.on(blobPath(entries[0]), {{.body = "a"}});
        // The blob itself is served correctly, so the path is the only reason for the run to fail.
        rig.server.on(blobPath(entries[1]), {{.body = "x"}});
        rig.server.on("/game/manifest.json",
                      {{.body = encodeManifest(Manifest{.version = "1", .files = entries})}});
        rig.dir.write("extra.txt", "stays: no sweep after a failure");
        const auto got = download(rig.in);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message, kBadPath);
        EXPECT_EQ(rig.dir.read("a.txt"), "a");
        EXPECT_FALSE(rig.dir.exists("b.txt"));
        EXPECT_TRUE(rig.dir.exists("extra.txt"));
        EXPECT_FALSE(rig.dir.exists(kLocalManifestName));
        EXPECT_EQ(rig.dir.read("config.json"), "token");
    }
}

TEST(Download, UpdatesSweepsAndWritesTheLocalManifest) {
    InstallRig rig;
    // The first run installs three files. The second release changes one, keeps one and drops one,
    // so a single update covers fetching, skipping and sweeping.
    publish(rig, "1", {{"Game.exe", "MZ1"}, {"data/keep.pak", "keep"}, {"data/old.pak", "old"}});
    ASSERT_TRUE(download(rig.in));
    rig.dir.write("config.json", "{}");
    rig.dir.write("saves/config.json", "not the game's");
    // Where a backslash is not a separator, this is one odd file name at the top of the directory,
    // and the sweep has to remove it too.
    rig.dir.write("saves\\extra.dat", "x");
    rig.dir.write("left/empty/x.part", "partial");
    publish(rig, "2", {{"Game.exe", "MZ2"}, {"data/keep.pak", "keep"}});
    ASSERT_TRUE(download(rig.in));
    EXPECT_EQ(rig.dir.read("Game.exe"), "MZ2");
    EXPECT_EQ(rig.dir.read("data/keep.pak"), "keep");
    EXPECT_FALSE(rig.dir.exists("data/old.pak"));
    EXPECT_TRUE(rig.dir.exists("config.json"));
    // config.json is spared only at the top; the same name in a folder is swept like other
    // unlisted files.
    EXPECT_FALSE(rig.dir.exists("saves/config.json"));
    EXPECT_FALSE(rig.dir.exists("saves\\extra.dat"));
    EXPECT_FALSE(rig.dir.exists("left/empty/x.part"));
    // The sweep removes files but leaves the folders it has emptied, which is why a later fetch
    // may find an empty directory in its way.
    EXPECT_TRUE(std::filesystem::is_directory(rig.dir.path() / "left/empty"));
    auto local = localManifest(rig.dir.path());
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->version, "2");
    using std::filesystem::perms;
    // Expects mode 0644: the owner may write, everyone may read.
    EXPECT_EQ(
        std::filesystem::status(rig.dir.path() / kLocalManifestName).permissions() & perms::all,
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    // keep.pak was current: only the changed file was fetched again.
    EXPECT_EQ(rig.server.requests(blobPath(entryFor("data/keep.pak", "keep"))), 1);

    // Nothing needed: no file request, the manifest is written again.
    std::filesystem::remove(rig.dir.path() / kLocalManifestName);
    rig.dir.write(kLocalManifestName, encodeManifest(*local));
    ASSERT_TRUE(download(rig.in));
    // The count covers both runs of release 2, so 1 shows that the last run fetched nothing.
    EXPECT_EQ(rig.server.requests(blobPath(entryFor("Game.exe", "MZ2"))), 1);
    EXPECT_TRUE(rig.dir.exists(kLocalManifestName));
}

TEST(Sweep, RemovesLinksAsLinksAndKeepsWhatTheyPointTo) {
    ScratchDir outside;
    outside.write("precious/file.txt", "mine");
    InstallRig rig;
    // If the sweep followed this link as a directory, it would delete the files behind it, outside
    // the install directory.
    std::filesystem::create_directory_symlink(outside.path() / "precious",
                                              rig.dir.path() / "dirlink");
    std::filesystem::create_symlink(outside.path() / "precious/file.txt",
                                    rig.dir.path() / "filelink");
    // A release without files makes everything in the directory unlisted, so both links are
    // candidates for removal.
    sweep(rig.dir.path(), Manifest{.files = std::vector<FileEntry>{}});
    EXPECT_FALSE(rig.dir.exists("dirlink"));
    EXPECT_FALSE(rig.dir.exists("filelink"));
    EXPECT_EQ(outside.read("precious/file.txt"), "mine");

    std::filesystem::create_directory_symlink(outside.path() / "precious",
                                              rig.dir.path() / "dirlink");
    rig.dir.write("inner/x", "x");
    ASSERT_TRUE(uninstall(rig.in));
    // Uninstalling empties the install directory but leaves the directory itself.
    EXPECT_TRUE(std::filesystem::is_directory(rig.dir.path()));
    EXPECT_TRUE(std::filesystem::is_empty(rig.dir.path()));
    EXPECT_EQ(outside.read("precious/file.txt"), "mine");
}

// A play writes config.json through a temporary name beside it; a sweep at that
// moment must leave it, or the game starts with the previous token.
TEST(Sweep, KeepsWritesInProgressOfKeptNames) {
    struct Case {
        std::string name;
        bool kept;
    };
    // A temporary name is kept if it is a kept top-level name followed by ".tmp", digits, a dash
    // and digits, with nothing after them. So "config.json.tmp17-0" stays, while
    // "config.json.tmp17-" lacks the second number and "config.json.tmp17-0.part" has a tail. An
    // empty base name, as in ".tmp1-2", does not count.
    const Case cases[] = {
        {durableTemporaryName("config.json", 4242).string(), true},
        {"config.json.tmp17-0", true},
        {".manifest.json.tmp1-22", true},
        {"Game.exe.tmp99-3", true},  // named by the release
        {"config.json", true},
        {"config.json.tmp", false},
        {"config.json.tmp17-", false},
        {"config.json.tmp-3", false},
        {"config.json.tmpx-0", false},
        {"config.json.tmp17-0.part", false},
        {"config.json.tmp17-0.tmp1-1", false},
        {"saves/config.json.tmp1-2", false},  // config.json is kept only at the top
        {"other.txt.tmp1-2", false},
        {".tmp1-2", false},
    };
    InstallRig rig;
    // All names are on disk together before the single sweep, so no case can depend on the sweep
    // of another.
    for (const auto& c : cases) rig.dir.write(c.name, "x");
    sweep(rig.dir.path(), Manifest{.files = std::vector<FileEntry>{entryFor("Game.exe", "MZ")}});
    for (const auto& c : cases) EXPECT_EQ(rig.dir.exists(c.name), c.kept) << c.name;
}

TEST(Progress, SpeedIsTheAverageOfTheRunAfterAFifthOfASecond) {
    struct Case {
        std::int64_t done;
        Clock::Duration elapsed;
        double previous;
        double expected;
    };
    // At exactly 200 ms the previous speed still stands; the average begins only after that. 1000
    // bytes in 250 ms give 4000 a second, and 3 MiB in 2 s give 1.5 MiB a second.
    const Case cases[] = {{1000, 100ms, 7, 7},
                          {1000, 200ms, 7, 7},
                          {1000, 250ms, 7, 4000},
                          {3 << 20, 2s, 0, 1.5 * (1 << 20)}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(averageSpeed(c.done, c.elapsed, c.previous), c.expected);
}

TEST(Progress, DoneCountsFinishedFilesAndFallsBackOnARetry) {
    InstallRig rig;
    const std::string a(kReadBuffer * 2, 'a');
    const std::string b(kReadBuffer * 2, 'b');
    publish(rig, "1", {{"a", a}, {"b", b}});
    // b: the first attempt has a wrong last byte, the second is right.
    rig.server.on(blobPath(entryFor("b", b)),
                  {{.body = b.substr(0, b.size() - 1) + "x", .perChunk = 25ms},
                   {.body = b, .perChunk = 25ms}});
    // One buffer per chunk at 100 ms each, so the two buffers of a are seen at 0.1 s and 0.2 s,
    // neither of them late enough for a speed.
    rig.server.on(blobPath(entryFor("a", a)),
                  {{.body = a, .chunk = kReadBuffer, .perChunk = 100ms}});
    std::vector<std::pair<std::int64_t, double>> seen;
    // Samples the record at each sleep and keeps a sample only when the byte count has changed, so
    // repeated values collapse into one.
    rig.clock.onSleep = [&](Clock::Duration) {
        const Progress p = rig.state.snapshot();
        if (seen.empty() || seen.back().first != p.done) seen.emplace_back(p.done, p.speed);
    };
    ASSERT_TRUE(download(rig.in));
    const Progress p = rig.state.snapshot();
    const std::int64_t buffer = kReadBuffer;
    EXPECT_EQ(p.total, 4 * buffer);
    EXPECT_EQ(p.done, p.total);
    EXPECT_EQ(p.file, "b");
    // After 0.1 s and 0.2 s: no speed yet.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<std::int64_t, double>{0, 0}));
    EXPECT_EQ(seen[1], (std::pair<std::int64_t, double>{buffer, 0}));
    EXPECT_EQ(seen[2].first, 2 * buffer);
    // The bad attempt reached all four buffers; the retry counts b from 0 again.
    const std::vector<std::int64_t> dones = [&] {
        std::vector<std::int64_t> v;
        for (const auto& s : seen) v.push_back(s.first);
        return v;
    }();
    // The step from four buffers back to three is the retry: two for a plus the first new one of
    // b. The final four is missing because no sleep follows the last report to sample it.
    EXPECT_EQ(dones, (std::vector<std::int64_t>{0, buffer, 2 * buffer, 3 * buffer, 4 * buffer,
                                                3 * buffer}));
    // 0.2 s (a) + 0.2 s (bad b) + 1 s (pause) + 0.2 s (b) = 1.6 s for four buffers.
    EXPECT_NEAR(p.speed, 4.0 * buffer / 1.6, 1);
}

TEST(StartDownload, IsRefusedWhileBusy) {
    for (auto busy : {RunState::downloading, RunState::publishing}) {
        InstallRig rig;
        // Puts the record straight into the busy state, so no real run has to be going on.
        rig.state.run().update([&](Progress& p) { p.state = busy; });
        EXPECT_FALSE(startDownload(rig.in));
        EXPECT_EQ(rig.state.snapshot().state, busy);
    }
}

TEST(Uninstall, RefusesOnlyWhileDownloadingAndResetsTheRecord) {
    InstallRig rig;
    rig.dir.write("Game.exe", "MZ");
    // Only a download blocks the removal. The publishing state set further down does not, and
    // uninstalling then resets it to idle.
    rig.state.run().update([](Progress& p) { p.state = RunState::downloading; });
    EXPECT_FALSE(uninstall(rig.in));
    EXPECT_TRUE(rig.dir.exists("Game.exe"));

    rig.state.withRelease([](Progress& p, RecordedRelease& r) {
        p = Progress{.state = RunState::publishing, .total = 9, .checked = true};
        r.manifest = std::make_shared<const Manifest>(Manifest{.version = "kept"});
    });
    EXPECT_TRUE(uninstall(rig.in));
    EXPECT_FALSE(rig.dir.exists("Game.exe"));
    const Progress p = rig.state.snapshot();
    EXPECT_EQ(p.state, RunState::idle);
    EXPECT_EQ(p.total, 0);
    EXPECT_FALSE(p.checked);
    // The reset clears the progress but leaves the recorded release, which describes what the
    // server offers and not what is installed.
    rig.state.withRelease(
        [](Progress&, RecordedRelease& r) { EXPECT_EQ(r.manifest->version, "kept"); });
}

// The uninstall's steps: test, work without the lock, final change since the mark.
TEST(Uninstall, ARunBegunDuringTheRemovalKeepsItsState) {
    for (auto begun : {RunState::downloading, RunState::publishing}) {
        RunRecord st;
        // The mark stands for the record as it was before the removal. The update below changes
        // the state after it, as a run started in the meantime would.
        const auto mark = st.markUnlessDownloading();
        ASSERT_TRUE(mark);
        st.update([&](Progress& p) {
            p.state = begun;
            p.total = 5;
        });
        // reset must notice the change since the mark and refuse; otherwise the end of an
        // uninstall would wipe the state of a run that is already going.
        EXPECT_FALSE(st.reset(*mark));
        EXPECT_EQ(st.snapshot().state, begun);
        EXPECT_EQ(st.snapshot().total, 5);
    }
}

TEST(GameConfig, IsCompactEscapedAndTakesTheTokenWithoutRegardToCase) {
    EXPECT_EQ(gameConfig("http://s", "a<b>&c"),
              R"({"server":"http://s","token":"a\u003cb\u003e\u0026c"})");
    struct Case {
        std::string body;
        std::string token;
    };
    // The JSON around the token takes 12 characters, so a token of kPlayBodyLimit - 12 gives a
    // body of exactly the limit, which is accepted. With kPlayBodyLimit characters the body is 12
    // over and yields no token. Malformed bodies and a token that is not a string also yield an
    // empty one.
    const Case cases[] = {
        {R"({"token":"abc"})", "abc"},
        {R"({"Token":"abc"})", "abc"},
        {"{}", ""},
        {"", ""},
        {"not json", ""},
        {R"({"token":5})", ""},
        {R"({"token":")" + std::string(kPlayBodyLimit, 't') + R"("})", ""},
        {R"({"token":")" + std::string(kPlayBodyLimit - 12, 't') + R"("})",
         std::string(kPlayBodyLimit - 12, 't')},
    };
    for (const auto& c : cases) EXPECT_EQ(playToken(c.body), c.token) << c.body.substr(0, 30);
}

TEST(Download, PlacesFilesInBatchesAndRetriesAFailedRename) {
    InstallRig rig;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 150; ++i)
        files.emplace_back("d/f" + std::to_string(i), "content " + std::to_string(i));
    // A name given twice: the later entry wins, as when the files go one by one.
    files.emplace_back("d/f3", "second f3");
    publish(rig, "1", files);
    // A directory where f7 should go makes its rename fail until it is removed.
    std::filesystem::create_directories(rig.dir.path() / "d/f7/inner");
    bool removed = false;
    // The obstacle is removed during the first real pause, so the rename fails once and succeeds
    // on the second attempt.
    rig.clock.onSleep = [&](Clock::Duration) {
        if (rig.clock.slept() == 0s || removed) return;  // chunks arrive with zero sleeps
        std::filesystem::remove_all(rig.dir.path() / "d/f7");
        removed = true;
    };
    ASSERT_TRUE(download(rig.in));
    // One pause of 1 s means that a single retry was enough and that the other files of the batch
    // caused no pauses of their own.
    EXPECT_EQ(rig.clock.slept(), 1s);
    for (int i = 0; i < 150; ++i) {
        // f3 is left out because its content comes from the second entry of that name, checked
        // after the loop.
        if (i != 3) {
            EXPECT_EQ(rig.dir.read("d/f" + std::to_string(i)), "content " + std::to_string(i));
        }
    }
    EXPECT_EQ(rig.dir.read("d/f3"), "second f3");
    EXPECT_EQ(rig.state.snapshot().done, rig.state.snapshot().total);
    for (const auto& e : std::filesystem::recursive_directory_iterator(rig.dir.path()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

namespace {
// A release of small files (fetched ahead) with large ones among them.
struct MixedRelease {
    std::vector<std::pair<std::string, std::string>> files;
    // Sum of the sizes of the first i files, not counting file i itself: 0 for i = 0, and the
    // whole release for i = files.size(). A larger i would read past the end.
    std::int64_t sizeBefore(std::size_t i) const {
        std::int64_t n = 0;
        for (std::size_t k = 0; k < i; ++k) n += static_cast<std::int64_t>(files[k].second.size());
        return n;
    }
};

MixedRelease mixedRelease(std::size_t count, const std::set<std::size_t>& large) {
    MixedRelease r;
    for (std::size_t i = 0; i < count; ++i) {
        // One byte over kAheadFileSize makes a file too large to be fetched ahead. Small files get
        // distinct sizes because the letters repeat: files 0 and 26 are both made of 'a' but have
        // 100 and 126 bytes. Large files have equal sizes, so their indexes must not be a multiple
        // of 26 apart, or they would share a blob.
        const std::size_t size = large.contains(i) ? kAheadFileSize + 1 : 100 + i;
        r.files.emplace_back("d/f" + std::to_string(i),
                             std::string(size, static_cast<char>('a' + i % 26)));
    }
    return r;
}
}  // namespace

// What the state report and the install directory show is what one file after
// another would show, whichever answers arrive first.
TEST(Download, FetchedAheadFilesFollowTheRulesOfOneAfterAnother) {
    enum class Fault { none, wrongContent, status, refusedPath };
    struct Case {
        const char* name;
        std::size_t failing;  // the file the fault bends
        Fault fault;
        int badAnswers;  // before a right one; 5 and more: every attempt
        std::string error;
        Clock::Duration slept;
    };
    const std::string failed5 = "ההורדה של d/f5 נכשלה: ";
    const std::string failed8 = "ההורדה של d/f8 נכשלה: ";
    // The slept times are sums of the pauses 1, 3, 5, 7 and 9 s: one bad answer costs 1 s, two
    // cost 4 s and five cost 25 s. File 5 is small and file 8 is large, so both ways of fetching
    // go through the same retries.
    const Case cases[] = {
        {"all well", 0, Fault::none, 0, "", 0s},
        {"fetched ahead, wrong twice", 5, Fault::wrongContent, 2, "", 4s},
        {"fetched ahead, refused once", 5, Fault::status, 1, "", 1s},
        {"fetched ahead, wrong every time", 5, Fault::wrongContent, 5, failed5 + kBadHash, 25s},
        {"fetched ahead, refused every time", 5, Fault::status, 5, failed5 + "HTTP 503", 25s},
        {"streamed, wrong every time", 8, Fault::wrongContent, 5, failed8 + kBadHash, 25s},
        {"refused path", 5, Fault::refusedPath, 0, kBadPath, 0s},
    };
    const std::set<std::size_t> large{2, 8, 30};
    for (const auto& c : cases) {
        InstallRig rig;
        const auto release = mixedRelease(40, large);
        std::vector<FileEntry> entries;
        for (const auto& [p, content] : release.files) {
            entries.push_back(entryFor(p, content));
            rig.server.on(blobPath(entries.back()), {{.body = content}});
        }
        const std::string& right = release.files[c.failing].second;
        // Only the manifest entry gets the bad path; release.files keeps the original name, which
        // the checks on the directory use below.
        if (c.fault == Fault::refusedPath) entries[c.failing].path = "../escape";
        if (c.fault == Fault::wrongContent || c.fault == Fault::status) {
            // The wrong content has the right length, so it passes the size check and fails on the
            // hash.
            const FakeAnswer bad = c.fault == Fault::status
                                       ? FakeAnswer{.status = 503, .body = "busy"}
                                       : FakeAnswer{.body = std::string(right.size(), '?')};
            // With five or more bad answers no right one is queued, so every attempt fails.
            std::deque<FakeAnswer> answers(std::min(c.badAnswers, kFileAttempts), bad);
            if (c.badAnswers < kFileAttempts) answers.push_back({.body = right});
            rig.server.on(blobPath(entries[c.failing]), answers);
        }
        const bool ok = c.error.empty();
        rig.server.on("/game/manifest.json",
                      {{.body = encodeManifest(Manifest{.version = "1", .files = entries})}});
        // When a large file is first asked for, File names it and Done holds every file before it.
        std::vector<std::string> mismatches;
        std::set<std::string> asked;
        rig.server.onRequest = [&](const std::string& path) {
            for (std::size_t i : large) {
                // Only the first request for a large file is compared. insert returns false for a
                // retry, whose byte count may already include part of the failed attempt.
                if (path != blobPath(entries[i]) || !asked.insert(path).second) continue;
                const Progress p = rig.state.snapshot();
                if (p.file != entries[i].path || p.done != release.sizeBefore(i))
                    mismatches.push_back(p.file + " " + std::to_string(p.done));
            }
        };

        const auto got = download(rig.in);
        ASSERT_EQ(got.has_value(), ok) << c.name << ": " << (got ? "" : got.error().message);
        if (!ok) {
            EXPECT_EQ(got.error().message, c.error) << c.name;
        }
        EXPECT_EQ(rig.clock.slept(), c.slept) << c.name;
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(mismatches.empty()) << c.name << ": " << mismatches.front();
        if (c.fault == Fault::wrongContent || c.fault == Fault::status) {
            EXPECT_EQ(rig.server.requests(blobPath(entries[c.failing])),
                      std::min(c.badAnswers + 1, kFileAttempts))
                << c.name;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string& name = release.files[i].first;
            // Files before the failing one are in place, and those after it are not, even if their
            // bytes had already been fetched ahead.
            EXPECT_EQ(rig.dir.exists(name), ok || i < c.failing) << c.name << ": " << i;
            EXPECT_FALSE(rig.dir.exists(name + ".part")) << c.name << ": " << i;
            // Nothing at or past a refused path is even asked for.
            if (c.fault == Fault::refusedPath && i >= c.failing) {
                EXPECT_EQ(rig.server.requests(blobPath(entries[i])), 0) << c.name << ": " << i;
            }
        }
        const Progress p = rig.state.snapshot();
        // A body of the right size but wrong content has been counted in full when its hash fails,
        // so the failing file is included; a 503 adds nothing. For file 5, the files before it
        // make kAheadFileSize + 409 bytes, and wrong content adds its own 105.
        const std::int64_t done = ok                              ? p.total
                                  : c.fault == Fault::refusedPath ? release.sizeBefore(c.failing)
                                  : c.fault == Fault::status      ? release.sizeBefore(c.failing)
                                                             : release.sizeBefore(c.failing + 1);
        EXPECT_EQ(p.done, done) << c.name;
        // A refused path is not shown as the current file, so the record still names the one
        // before it; after a failed fetch it names the failing file.
        const std::size_t last = ok                              ? entries.size() - 1
                                 : c.fault == Fault::refusedPath ? c.failing - 1
                                                                 : c.failing;
        EXPECT_EQ(p.file, entries[last].path) << c.name;
        EXPECT_EQ(rig.dir.exists(kLocalManifestName), ok) << c.name;
    }
}

// While a large file streams, the small files after it are already asked for,
// never more of them than the window holds, over a handful of connections.
TEST(Download, FetchesSmallFilesAheadWithinItsBounds) {
    InstallRig rig;
    // Only file 0 is large, which leaves 59 small files behind it to fill the window.
    const auto release = mixedRelease(60, {0});
    publish(rig, "1", release.files);
    const std::string large = blobPath(entryFor(release.files[0].first, release.files[0].second));
    std::mutex lock;
    std::condition_variable arrived;
    int small = 0;
    int inFlight = 0;
    int mostInFlight = 0;
    int seenWhileLarge = -1;
    bool largeHeld = false;
    int mostWhileLarge = 0;
    rig.server.onRequest = [&](const std::string& path) {
        // The manifest request is left out of the counts.
        if (!path.starts_with("/game/blob/")) return;
        std::unique_lock l(lock);
        if (path == large) {
            largeHeld = true;
            // Held until the window is full (or long enough to tell it never fills).
            arrived.wait_for(l, 5s, [&] { return small >= static_cast<int>(kAheadFiles); });
            l.unlock();
            // The lock is released during this wait so that further requests can get in and be
            // counted. A window that let too many through would show up in the number read
            // afterwards.
            std::this_thread::sleep_for(50ms);
            l.lock();
            seenWhileLarge = small;
            largeHeld = false;
            return;
        }
        ++small;
        // Small requests alone are counted here; the large one returns before this point, so its
        // connection has to be allowed for separately.
        mostInFlight = std::max(mostInFlight, ++inFlight);
        if (largeHeld) mostWhileLarge = std::max(mostWhileLarge, inFlight);
        arrived.notify_all();
        l.unlock();
        // Sleeping without the lock makes requests overlap. If it were held, they would run one by
        // one and the highest count would stay at 1.
        std::this_thread::sleep_for(10ms);
        l.lock();
        --inFlight;
    };
    ASSERT_TRUE(download(rig.in));
    // Equality tests both sides: the window does fill while the large file is held, and it does
    // not go beyond its limit.
    EXPECT_EQ(seenWhileLarge, static_cast<int>(kAheadFiles));
    EXPECT_LE(mostWhileLarge, kFileConnections - 1);  // the large file's stream holds one
    EXPECT_LE(mostInFlight, kFileConnections);
    // Guards against passing the upper bounds by fetching the files one at a time.
    EXPECT_GE(mostInFlight, 2);
    for (const auto& [p, content] : release.files) EXPECT_EQ(rig.dir.read(p), content) << p;
}

TEST(StartDownload, ARunStartsWithoutTheSpeedOfTheRunBefore) {
    InstallRig rig;
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    // Holds the run at its first request until the test lets go, so the state right after the
    // start can be looked at without a race. The 404 then ends the run.
    rig.in.manifests = [&](const HttpRequest&, const BodySink&) -> Result<HttpResponse> {
        std::unique_lock l(lock);
        changed.wait(l, [&] { return release; });
        return HttpResponse{.status = 404};
    };
    // A finished run with a speed left over, which the new run must not show.
    rig.state.run().update([](Progress& p) {
        p.state = RunState::done;
        p.speed = 40'000'000;
    });
    ASSERT_TRUE(startDownload(rig.in));
    const Progress started = rig.state.snapshot();
    EXPECT_EQ(started.state, RunState::downloading);
    EXPECT_EQ(started.speed, 0);
    {
        // The flag changes under the lock that the waiting thread tests it with, so the wake-up
        // cannot fall between its test and its wait.
        std::lock_guard g(lock);
        release = true;
    }
    changed.notify_all();
    // The task ends with the check's failure; the rig must outlive it.
    for (int i = 0; i < 500 && rig.state.snapshot().state == RunState::downloading; ++i)
        std::this_thread::sleep_for(10ms);
    // The loop above gives up after about 5 s, so a run that hangs fails here instead of blocking
    // the test.
    EXPECT_EQ(rig.state.snapshot().state, RunState::error);
}
