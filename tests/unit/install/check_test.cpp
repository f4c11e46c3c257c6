#include "install/check.h"

#include "install_fakes.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
const std::string kManifestPath = "/game/manifest.json";

std::string manifestText(const std::string& version, const std::vector<FileEntry>& files) {
    return encodeManifest(Manifest{.version = version, .files = files});
}

FileEntry entryFor(const std::string& path, const std::string& content) {
    return FileEntry{path, static_cast<std::int64_t>(content.size()), sha256Hex(content).value()};
}
}  // namespace

TEST(GetJSON, RetriesWithGrowingPauses) {
    struct Case {
        const char* name;
        std::deque<FakeAnswer> answers;
        bool ok;
        std::string error;
        int requests;
        Clock::Duration slept;
    };
    const std::string body = R"({"version":"1"})";
    const Case cases[] = {
        {"at once", {{.body = body}}, true, "", 1, 0s},
        {"two 500 then 200", {{.status = 500}, {.status = 500}, {.body = body}}, true, "", 3, 3s},
        {"404 stops at once", {{.status = 404}}, false, kNoRelease, 1, 0s},
        {"four 503", {{.status = 503}}, false, "HTTP 503", 4, 10s},
        {"no connection",
         {{.status = 0, .transportError = "connection refused"}},
         false,
         "connection refused",
         4,
         10s},
        {"503 then 404", {{.status = 503}, {.status = 404}}, false, kNoRelease, 2, 1s},
        // A body that breaks off belongs to its answer: a 200 is not asked for again.
        {"200 cut off",
         {{.body = body.substr(0, 5), .transportError = "cut"}, {.body = body}},
         false,
         "cut",
         1,
         0s},
        {"200 cut before the body",
         {{.transportError = "timed out"}, {.body = body}},
         false,
         "timed out",
         1,
         0s},
        {"503 cut off",
         {{.status = 503, .body = "bu", .transportError = "cut"}},
         false,
         "HTTP 503",
         4,
         10s},
        {"404 cut off",
         {{.status = 404, .body = "no", .transportError = "cut"}},
         false,
         kNoRelease,
         1,
         0s},
    };
    for (const auto& c : cases) {
        InstallRig rig;
        rig.server.on(kManifestPath, c.answers);
        const auto got = getJSON(rig.in.manifests, rig.clock, rig.in.serverUrl + kManifestPath);
        EXPECT_EQ(got.has_value(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(*got, body) << c.name;
        } else {
            EXPECT_EQ(got.error().message, c.error) << c.name;
        }
        EXPECT_EQ(rig.server.requests(kManifestPath), c.requests) << c.name;
        EXPECT_EQ(rig.clock.slept(), c.slept) << c.name;
    }
}

TEST(Check, BadDocumentsFailAtOnceAndKeepTheLastResult) {
    const std::string tooLong =
        R"({"version":"1","pad":")" + std::string(kJSONLimit, 'x') + R"("})";
    const char* bodies[] = {"not json", R"({"version":7})", R"({"files":{}})"};
    std::vector<std::string> all(std::begin(bodies), std::end(bodies));
    all.push_back(tooLong);
    for (const auto& body : all) {
        InstallRig rig;
        rig.state.run().update([](Progress& p) {
            p.version = "old";
            p.need = 5;
            p.checked = true;
        });
        rig.server.on(kManifestPath, {{.body = body, .chunk = 1 << 20}});
        const auto got = check(rig.in);
        ASSERT_FALSE(got.has_value()) << body.substr(0, 40);
        EXPECT_TRUE(got.error().message.starts_with(std::string(kNoUpdateServer) + ": "));
        EXPECT_EQ(rig.server.requests(kManifestPath), 1);
        EXPECT_EQ(rig.clock.slept(), 0s);
        const Progress p = rig.state.snapshot();
        EXPECT_EQ(p.version, "old");
        EXPECT_EQ(p.need, 5);
    }
}

TEST(Needed, FollowsTheInstallDirectoryAndLocalManifest) {
    const std::vector<FileEntry> release = {entryFor("Game.exe", "MZgame"),
                                            entryFor("data/a.pak", "aaaa"),
                                            entryFor("data/b.pak", "bb")};
    const auto upper = [](FileEntry e) {
        for (auto& c : e.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return e;
    };
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::optional<std::vector<FileEntry>> local;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"fresh", {}, std::nullopt, {"Game.exe", "data/a.pak", "data/b.pak"}},
        {"all current",
         {{"Game.exe", "MZgame"}, {"data/a.pak", "aaaa"}, {"data/b.pak", "bb"}},
         release,
         {}},
        {"no local manifest",
         {{"Game.exe", "MZgame"}, {"data/a.pak", "aaaa"}, {"data/b.pak", "bb"}},
         std::nullopt,
         {"Game.exe", "data/a.pak", "data/b.pak"}},
        {"one byte short",
         {{"Game.exe", "MZgame"}, {"data/a.pak", "aaa"}, {"data/b.pak", "bb"}},
         release,
         {"data/a.pak"}},
        // Same size, damaged in place: the check reads no content.
        {"damaged in place",
         {{"Game.exe", "MZgame"}, {"data/a.pak", "aXaa"}, {"data/b.pak", "bb"}},
         release,
         {}},
        {"hash in capitals locally",
         {{"Game.exe", "MZgame"}, {"data/a.pak", "aaaa"}, {"data/b.pak", "bb"}},
         std::vector<FileEntry>{release[0], upper(release[1]), release[2]},
         {"data/a.pak"}},
        {"file missing", {{"Game.exe", "MZgame"}, {"data/b.pak", "bb"}}, release, {"data/a.pak"}},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        for (const auto& [path, content] : c.files) dir.write(path, content);
        if (c.local) dir.write(kLocalManifestName, manifestText("1", *c.local));
        const auto need = needed(dir.path(), Manifest{.version = "2", .files = release});
        std::vector<std::string> paths;
        std::int64_t bytes = 0;
        for (const auto& e : need.entries) {
            paths.push_back(e.path);
            bytes += e.size;
        }
        EXPECT_EQ(paths, c.expected) << c.name;
        EXPECT_EQ(need.bytes, bytes) << c.name;
    }
}

TEST(Needed, DirectoryInPlaceOfAFileAndEmptyRelease) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "Game.exe");
    const std::vector<FileEntry> release = {FileEntry{"Game.exe", 4096, "x"}};
    dir.write(kLocalManifestName, manifestText("1", release));
    EXPECT_EQ(needed(dir.path(), Manifest{.files = release}).entries.size(), 1u);
    EXPECT_TRUE(needed(dir.path(), Manifest{.files = std::vector<FileEntry>{}}).entries.empty());
    EXPECT_TRUE(needed(dir.path(), Manifest{}).entries.empty());
}

TEST(RunCheck, RecordsTheResultAndItsState) {
    InstallRig rig;
    rig.server.on(kManifestPath,
                  {{.status = 404}, {.body = manifestText("7", {entryFor("Game.exe", "MZ")})}});
    runCheck(rig.in);
    Progress p = rig.state.snapshot();
    EXPECT_EQ(p.state, RunState::error);
    EXPECT_EQ(p.error, std::string(kNoUpdateServer) + ": " + kNoRelease);
    EXPECT_FALSE(p.checked);

    runCheck(rig.in);
    p = rig.state.snapshot();
    EXPECT_EQ(p.state, RunState::idle);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.version, "7");
    EXPECT_EQ(p.need, 2);
    EXPECT_EQ(p.needN, 1);
    EXPECT_TRUE(p.checked);
    rig.state.withRelease(
        [](Progress&, RecordedRelease& r) { EXPECT_EQ(r.manifest->version, "7"); });
}

TEST(RunCheck, DoesNothingWhileBusy) {
    for (auto busy : {RunState::downloading, RunState::publishing}) {
        InstallRig rig;
        rig.state.run().update([&](Progress& p) { p.state = busy; });
        runCheck(rig.in);
        EXPECT_EQ(rig.state.snapshot().state, busy);
        EXPECT_EQ(rig.server.requests(kManifestPath), 0);
    }
}

// A download or publish that begins while a check waits for the server keeps
// its state when the check ends, also when it has already finished by then.
TEST(RunCheck, ARunBegunDuringTheCheckKeepsItsState) {
    struct Case {
        RunState begun;
        RunState endsAs;
    };
    const Case cases[] = {{RunState::downloading, RunState::downloading},
                          {RunState::publishing, RunState::publishing},
                          {RunState::downloading, RunState::done},
                          {RunState::publishing, RunState::error}};
    for (const auto& c : cases) {
        for (bool checkFails : {false, true}) {
            InstallRig rig;
            const auto manifest = manifestText("1", {});
            rig.in.manifests = [&](const HttpRequest&,
                                   const BodySink& sink) -> Result<HttpResponse> {
                rig.state.run().update([&](Progress& p) { p.state = c.begun; });
                rig.state.run().update([&](Progress& p) { p.state = c.endsAs; });
                if (checkFails) return HttpResponse{.status = 404};
                (void)sink(200, manifest);
                return HttpResponse{.status = 200};
            };
            runCheck(rig.in);
            EXPECT_EQ(rig.state.snapshot().state, c.endsAs)
                << stateName(c.begun) << " " << checkFails;
            EXPECT_EQ(rig.state.snapshot().error, "");
        }
    }
}

// The same text again reads as the same manifest: the recorded one is kept
// while the folder is looked at anew. Another text is read afresh.
TEST(RunCheck, TheSameTextKeepsTheRecordedManifest) {
    InstallRig rig;
    const std::string one = manifestText("1", {entryFor("Game.exe", "MZ")});
    const std::string two = manifestText("2", {entryFor("Game.exe", "MZ")});
    rig.server.on(kManifestPath, {{.body = one}, {.body = one}, {.body = two}});
    const auto recorded = [&] {
        std::shared_ptr<const Manifest> m;
        rig.state.withRelease([&](Progress&, RecordedRelease& r) { m = r.manifest; });
        return m;
    };
    runCheck(rig.in);
    const auto first = recorded();
    ASSERT_TRUE(first);
    EXPECT_EQ(rig.state.snapshot().needN, 1);

    rig.dir.write("Game.exe", "MZ");
    rig.dir.write(kLocalManifestName, one);
    runCheck(rig.in);
    EXPECT_EQ(recorded(), first);
    EXPECT_EQ(rig.state.snapshot().needN, 0);

    runCheck(rig.in);
    EXPECT_NE(recorded(), first);
    EXPECT_EQ(recorded()->version, "2");
    EXPECT_EQ(rig.state.snapshot().version, "2");
}
