// A download the player controls: the speed limit's bucket, resuming inside a
// large file, the placement record and the room a run needs.
#include "install/check.h"
#include "install/download.h"
#include "install/local_manifest.h"
#include "install/placement_record.h"
#include "install/rate_limit.h"
#include "install_fakes.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Size and hash come from the same content, so a served body equal to it passes verification and a
// different one does not.
FileEntry entryFor(const std::string& path, const std::string& content) {
    return FileEntry{path, static_cast<std::int64_t>(content.size()), sha256Hex(content).value()};
}

std::string blobPath(const FileEntry& e) {
    return "/game/blob/" + e.sha256;
}

// Longer than kResumeSize, so a partial file of it can be resumed, with bytes that depend on their
// position. The low byte of i * 131 alone repeats every 256 bytes; the shifted term changes that
// pattern every 512, so byte 0 is 0 and byte 512 is 1. A piece appended one byte off therefore
// gives another content and another hash.
std::string bigContent() {
    std::string s(static_cast<std::size_t>(kResumeSize) + 12345, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return s;
}

// The last position in a Content-Range is inclusive, hence size - 1: rangeOf(4, 10) gives "bytes
// 4-9/10".
std::string rangeOf(std::int64_t from, std::int64_t size) {
    return "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
           std::to_string(size);
}

const auto noProgress = [](std::int64_t) {};
}  // namespace

TEST(RateLimit, HoldsTheRateAcrossTakersAndStopsOnRequest) {
    struct Case {
        std::int64_t rate;
        std::size_t chunks;
        Clock::Duration least;  // the time the bytes must take at that rate, less one burst
    };
    // 100 chunks of 16,384 bytes are 1,638,400 bytes, or 1.638 s at 1,000,000 a second; 400 chunks
    // are 6,553,600 bytes, or 1.311 s at 5,000,000. The least times lie just below, which leaves
    // about 38 ms and 11 ms for the burst.
    const Case cases[] = {{0, 100, 0s}, {1'000'000, 100, 1600ms}, {5'000'000, 400, 1300ms}};
    for (const auto& c : cases) {
        FakeClock clock;
        RateLimit limit;
        limit.set(c.rate);
        std::atomic<bool> stop{false};
        for (std::size_t i = 0; i < c.chunks; ++i) ASSERT_TRUE(limit.take(clock, 16'384, stop));
        const double bytes = 16'384.0 * static_cast<double>(c.chunks);
        // A rate of 0 means no limit. The case ends here because no time has passed and the
        // division below would be by zero.
        if (c.rate == 0) {
            EXPECT_EQ(clock.elapsed(), 0s);
            continue;
        }
        const double seconds = std::chrono::duration<double>(clock.elapsed()).count();
        // This 10% margin alone would accept 1,638,400 bytes in 1.49 s, so the least time checked
        // below is the stricter bound on the burst.
        EXPECT_NEAR(bytes / seconds, static_cast<double>(c.rate), 0.1 * static_cast<double>(c.rate))
            << c.rate;
        EXPECT_GE(clock.elapsed(), c.least) << c.rate;
    }
    FakeClock clock;
    RateLimit limit;
    limit.set(1000);
    // At 1000 bytes a second the request below would need about 1000 s. The flag is set before the
    // call, so take has to give up without moving the clock.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(limit.take(clock, 1'000'000, stop));
    EXPECT_EQ(clock.elapsed(), 0s) << "a stop cuts the wait short";
}

TEST(FetchBlob, GoesOnFromWhatTheLargePartialFileHolds) {
    const std::string content = bigContent();
    const FileEntry entry = entryFor("big.pak", content);
    const auto size = static_cast<std::int64_t>(content.size());
    // Must stay below the content's size, since the rest of the file is cut from this offset on.
    const std::int64_t kept = 5'000'000;
    const std::string rest = content.substr(static_cast<std::size_t>(kept));
    struct Case {
        const char* name;
        std::deque<FakeAnswer> answers;
        int requests;
        bool secondAsksRange;
    };
    // A 206 is appended to the partial file only if its range begins at the kept length, and a 200
    // replaces the partial file within the same request. A 416, or a 206 that begins one byte too
    // early, costs a second request for the whole file.
    const Case cases[] = {
        {"206 with the rest",
         {{.status = 206, .body = rest, .headers = {{"Content-Range", rangeOf(kept, size)}}}},
         1,
         false},
        {"200 with the whole file", {{.body = content}}, 1, false},
        {"416", {{.status = 416}, {.body = content}}, 2, false},
        {"206 from elsewhere",
         {{.status = 206, .body = rest, .headers = {{"Content-Range", rangeOf(kept - 1, size)}}},
          {.body = content}},
         2,
         false},
    };
    for (const auto& c : cases) {
        InstallRig rig;
        rig.dir.write("big.pak.part", content.substr(0, static_cast<std::size_t>(kept)));
        rig.server.on(blobPath(entry), c.answers);
        std::int64_t last = 0;
        const auto got =
            fetchBlob(rig.in, entry, rig.dir.path() / "big.pak", [&](std::int64_t n) { last = n; });
        ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().message;
        EXPECT_EQ(rig.dir.read("big.pak"), content) << c.name;
        // The count includes the bytes kept from before: with the 206 only size - 5,000,000 bytes
        // arrive, yet the last report is the full size.
        EXPECT_EQ(last, size) << c.name;
        const auto seen = rig.server.seen(blobPath(entry));
        // Fatal on a mismatch, because the lines below index into the requests.
        ASSERT_EQ(static_cast<int>(seen.size()), c.requests) << c.name;
        ASSERT_EQ(seen[0].headers.size(), 1u) << c.name;
        EXPECT_EQ(seen[0].headers[0].name, "Range");
        // The range is open-ended and starts at the first missing byte, here "bytes=5000000-".
        EXPECT_EQ(seen[0].headers[0].value, "bytes=" + std::to_string(kept) + "-");
        if (c.requests > 1) EXPECT_TRUE(seen[1].headers.empty()) << c.name << ": starts over";
    }
}

TEST(FetchBlob, ALargeFileKeepsWhatArrivedWhenTheStreamBreaks) {
    const std::string content = bigContent();
    const FileEntry entry = entryFor("big.pak", content);
    InstallRig rig;
    // Ends 1000 bytes into a fourth buffer, so the test also shows that a buffer only partly
    // filled at the break reaches the partial file.
    const std::size_t cut = 3 * kReadBuffer + 1000;
    rig.server.on(blobPath(entry), {{.body = content.substr(0, cut), .transportError = "broken"}});
    const auto got = fetchBlob(rig.in, entry, rig.dir.path() / "big.pak", noProgress);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(rig.dir.read("big.pak.part"), content.substr(0, cut));
    // A small file starts again from 0, as before.
    const FileEntry small = entryFor("small.pak", content.substr(0, 600'000));
    rig.server.on(blobPath(small), {{.body = content.substr(0, 300'000), .transportError = "x"},
                                    {.body = content.substr(0, 600'000)}});
    // This call uses up the broken answer, and the next one gets the whole body from the queue.
    ASSERT_FALSE(fetchBlob(rig.in, small, rig.dir.path() / "small.pak", noProgress).has_value());
    ASSERT_TRUE(fetchBlob(rig.in, small, rig.dir.path() / "small.pak", noProgress).has_value());
    // No Range header was sent although 300,000 bytes had arrived before the break.
    EXPECT_TRUE(rig.server.seen(blobPath(small))[1].headers.empty());
}

TEST(PlacementRecord, CountsForTheCheckAndFoldsIntoTheManifestAtTheNextRun) {
    InstallRig rig;
    const FileEntry a = entryFor("a.dat", "aaaa");
    const FileEntry b = entryFor("b.dat", "bbbbbb");
    rig.dir.write("a.dat", "aaaa");
    rig.dir.write("b.dat", "bbbbbb");
    PlacementLog log(rig.dir.path());
    log.add({a});
    log.add({b});
    // Closed before the test appends to the same file through a stream of its own.
    log.close();
    // A line cut short by a power cut, and one that is no record at all.
    {
        std::ofstream out(rig.dir.path() / kPlacementRecordName, std::ios::app | std::ios::binary);
        // The first line is complete but has two fields; the second has neither its closing
        // bracket nor a newline. Reading must skip both and still return the two good records
        // before them.
        out << "[\"x\",1]\n[\"c.dat\",3,\"ab";
    }
    const FileList placed = placementRecord(rig.dir.path());
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].path, "b.dat");

    const Manifest release{.version = "2", .files = FileList{a, b, entryFor("c.dat", "ccc")}};
    // There is no local manifest yet, so a.dat and b.dat can be vouched for only by the record.
    const auto need = needed(rig.dir.path(), release);
    ASSERT_EQ(need.entries.size(), 1u) << "only the file nothing placed";
    EXPECT_EQ(need.entries[0].path, "c.dat");

    // Without a local manifest the record stays the only one, less what the run rewrites.
    const FileList rewriting{b};
    // b.dat is about to be rewritten, so its record has to go first; otherwise a run that broke
    // off would leave the old claim standing.
    ASSERT_TRUE(withdrawEntries(rig.dir.path(), rewriting, PartialNames(release, rewriting)));
    ASSERT_EQ(placementRecord(rig.dir.path()).size(), 1u);
    EXPECT_FALSE(rig.dir.exists(kLocalManifestName));

    // With one, the record goes into it.
    ASSERT_TRUE(writeLocalManifest(rig.dir.path(), Manifest{.version = "1", .files = FileList{}}));
    const FileList next{entryFor("c.dat", "ccc")};
    // The remaining record, a.dat, moves into the manifest and the record file is removed. The
    // manifest keeps version "1", since the release has not been fully installed.
    ASSERT_TRUE(withdrawEntries(rig.dir.path(), next, PartialNames(release, next)));
    EXPECT_FALSE(rig.dir.exists(kPlacementRecordName));
    const auto local = localManifest(rig.dir.path());
    ASSERT_TRUE(local && local->files && local->files->size() == 1u);
    EXPECT_EQ((*local->files)[0].path, "a.dat");
    EXPECT_EQ(local->version, "1");
}

TEST(Room, CountsWhatTheRunWritesLessWhatItFreesPlusWhatItHolds) {
    const std::int64_t big = kResumeSize + 100;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> onDisk;
        FileList need;
        std::int64_t room;
    };
    const std::string old(1000, 'o');
    // An old file does not lower the room needed, because it is still there while its successor is
    // written: 5000 - 1000 + 1000 and 5000 - 9000 + 9000 both give 5000. Bytes already in a
    // partial file do count, so the last case needs big - 100, which is kResumeSize.
    const Case cases[] = {
        {"fresh", {}, FileList{{"a", 5000, "x"}, {"b", 7000, "y"}}, 12000},
        {"replaced by a larger file", {{"a", old}}, FileList{{"a", 5000, "x"}}, 4000 + 1000},
        {"replaced by a smaller file",
         {{"a", std::string(9000, 'o')}},
         FileList{{"a", 5000, "x"}},
         5000},
        {"a partial file already there",
         {{"p.part", std::string(100, 'p')}},
         FileList{{"p", big, "z"}},
         big - 100},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        for (const auto& [path, content] : c.onDisk) dir.write(path, content);
        const Manifest release{.version = "1", .files = c.need};
        const Room room = roomFor(dir.path(), c.need, PartialNames(release, c.need));
        EXPECT_EQ(room.need, c.room) << c.name;
        // Free space differs between machines, so only its presence and sign can be tested.
        ASSERT_TRUE(room.free.has_value()) << c.name;
        EXPECT_GT(*room.free, 0) << c.name;
    }
}

TEST(Download, APauseEndsTheRunWithWhatItPlacedRecorded) {
    InstallRig rig;
    std::vector<FileEntry> entries;
    // Sizes and letters differ from file to file, which gives each one its own hash and blob path.
    for (int i = 0; i < 6; ++i) {
        const std::string content(300'000 + i, static_cast<char>('a' + i));
        entries.push_back(entryFor("f" + std::to_string(i) + ".dat", content));
        rig.server.on(blobPath(entries.back()), {{.body = content}});
    }
    rig.server.on("/game/manifest.json",
                  {{.body = encodeManifest(Manifest{.version = "2", .files = entries})}});
    ASSERT_TRUE(rig.state.run().beginDownload());
    // The pause is requested from inside the run, when the fourth file is asked for.
    rig.server.onRequest = [&](const std::string& path) {
        if (path == blobPath(entries[3])) rig.state.run().requestPause();
    };
    const auto got = download(rig.in);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, kPaused);
    // Turns the kPaused result into the paused state with an empty error text, so a pause is not
    // shown as a failure.
    rig.state.run().finish(got, {});
    const Progress p = rig.state.snapshot();
    EXPECT_EQ(p.state, RunState::paused);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.filesTotal, 6);
    EXPECT_FALSE(rig.dir.exists(kLocalManifestName));
    const FileList placed = placementRecord(rig.dir.path());
    // How many files were placed before the pause took hold is not fixed, so the record is
    // compared with the progress count and not with a number.
    EXPECT_EQ(static_cast<std::int64_t>(placed.size()), p.filesDone);
    for (const FileEntry& e : placed)
        EXPECT_EQ(rig.dir.read(e.path).size(), static_cast<std::size_t>(e.size));

    // The next run fetches only the rest and leaves no record behind.
    rig.server.onRequest = nullptr;
    ASSERT_TRUE(rig.state.run().beginDownload());
    ASSERT_TRUE(download(rig.in).has_value());
    // Requests are counted over both runs, so 1 means that the second run did not fetch the file
    // again.
    for (const FileEntry& e : placed) EXPECT_EQ(rig.server.requests(blobPath(e)), 1) << e.path;
    EXPECT_FALSE(rig.dir.exists(kPlacementRecordName));
    EXPECT_TRUE(rig.dir.exists(kLocalManifestName));
}
