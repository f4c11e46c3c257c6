// An install directory that the check describes exactly, whatever a run leaves
// behind: partial names that are never entries, a local manifest that stops
// naming what a run replaces, and a cached local version that is never stale.
#include "install/check.h"
#include "install/download.h"
#include "install/local_manifest.h"
#include "install/partials.h"
#include "install_fakes.h"
#include "platform/files.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <set>

using namespace std::chrono_literals;

namespace {
using Files = std::vector<std::pair<std::string, std::string>>;

Manifest releaseOf(const std::string& version, const Files& files) {
    Manifest m{.version = version, .files = std::vector<FileEntry>{}};
    for (const auto& [path, content] : files) {
        m.files->push_back(
            {path, static_cast<std::int64_t>(content.size()), sha256Hex(content).value()});
        m.total += static_cast<std::int64_t>(content.size());
    }
    return m;
}

void serve(InstallRig& rig, const Manifest& m, const Files& files) {
    for (std::size_t i = 0; i < files.size(); ++i)
        rig.server.on("/game/blob/" + (*m.files)[i].sha256, {{.body = files[i].second}});
    rig.server.on("/game/manifest.json", {{.body = encodeManifest(m)}});
}

std::set<std::string> neededPaths(const std::filesystem::path& dir, const Manifest& m) {
    std::set<std::string> out;
    for (const auto& e : needed(dir, m).entries) out.insert(e.path);
    return out;
}

// The files of `m` whose content on disk is not the release's.
std::set<std::string> wrongFiles(const ScratchDir& dir, const Files& files) {
    std::set<std::string> out;
    for (const auto& [path, content] : files)
        if (!dir.exists(path) || dir.read(path) != content) out.insert(path);
    return out;
}

bool includes(const std::set<std::string>& all, const std::set<std::string>& part) {
    return std::includes(all.begin(), all.end(), part.begin(), part.end());
}
}  // namespace

TEST(PartialNames, AreNeverAnEntryAFolderOfOneOrAnotherPartial) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::pair<std::string, std::string>> expected;  // some names and their partials
    };
    const Case cases[] = {
        {{"a", "b/c"}, {{"a", "a.part"}, {"b/c", "b/c.part"}}},
        {{"x", "x.part"}, {{"x", "x.1.part"}, {"x.part", "x.part.part"}}},
        {{"x", "x.part", "x.1.part"}, {{"x", "x.2.part"}}},
        {{"x", "x.part/y"}, {{"x", "x.1.part"}}},
        {{"a", "a.1", "a.part", "a.1.part"}, {{"a", "a.2.part"}, {"a.1", "a.1.1.part"}}},
        {{"d/x.part", "d/x", "d/x.part.part"},
         {{"d/x", "d/x.1.part"}, {"d/x.part", "d/x.part.1.part"}}},
    };
    for (const auto& c : cases) {
        Files files;
        for (const auto& n : c.names) files.emplace_back(n, n);
        const Manifest release = releaseOf("1", files);
        const PartialNames partials(release, *release.files);
        std::set<std::string> taken;
        for (const auto& n : c.names)
            for (auto p = std::filesystem::path(n); !p.empty(); p = p.parent_path())
                taken.insert(p.generic_string());
        for (const auto& n : c.names) {
            const auto part = partials.of(n).generic_string();
            EXPECT_TRUE(part.ends_with(".part")) << part;
            EXPECT_TRUE(taken.insert(part).second) << n << " -> " << part << " is taken";
        }
        for (const auto& [name, part] : c.expected)
            EXPECT_EQ(partials.of(name).generic_string(), part) << name;
    }
}

TEST(Download, ANameAndItsPartialNameBothArriveExact) {
    const Files releases[] = {
        {{"x", "AAAA"}, {"x.part", "BBBB"}},
        {{"x", "short"}, {"x.part", "a longer one"}},
        {{"x.part", "BBBB"}, {"x", "AAAA"}, {"x.part.part", "CCCC"}},
        {{"d/x", "file"}, {"d/x.part/y", "in a folder"}},
    };
    for (const auto& files : releases) {
        InstallRig rig;
        const Manifest m = releaseOf("1", files);
        serve(rig, m, files);
        ASSERT_TRUE(download(rig.in)) << files[0].first;
        EXPECT_EQ(wrongFiles(rig.dir, files), std::set<std::string>{}) << files[0].first;
        EXPECT_EQ(neededPaths(rig.dir.path(), m), std::set<std::string>{}) << files[0].first;
    }
}

// At every moment of a run (each file request, each pause) a check against the
// old or the new release lists every file that does not hold its content; and
// after a failed run the old release comes back exact.
TEST(Download, TheCheckListsEveryFileARunHasTouchedAtAnyMoment) {
    const Files a = {{"Game.exe", "MZ-A"},  {"data/one", "one-A"}, {"data/same", "same"},
                     {"data/two", "two-A"}, {"data/x", "x-A"},     {"data/x.part", "xp-A"}};
    const Files b = {{"Game.exe", "MZ-B"},  {"data/one", "one-B"}, {"data/same", "same"},
                     {"data/two", "two-B"}, {"data/x", "x-B"},     {"data/new", "new"}};
    const Manifest ma = releaseOf("A", a);
    const Manifest mb = releaseOf("B", b);
    InstallRig rig;
    serve(rig, ma, a);
    ASSERT_TRUE(download(rig.in));

    serve(rig, mb, b);
    // data/x fails every attempt; the files verified before it are placed all the same.
    rig.server.on("/game/blob/" + (*mb.files)[4].sha256, {{.status = 503}});
    int moments = 0;
    std::vector<std::string> inexact;
    const auto look = [&] {
        ++moments;
        for (const auto& [m, files] : {std::pair{&ma, &a}, std::pair{&mb, &b}})
            if (!includes(neededPaths(rig.dir.path(), *m), wrongFiles(rig.dir, *files)))
                inexact.push_back(m->version + " at moment " + std::to_string(moments));
    };
    rig.clock.onSleep = [&](Clock::Duration) { look(); };
    const auto transport = rig.in.files;
    rig.in.files = [&](const HttpRequest& req, const BodySink& sink) {
        look();
        return transport(req, sink);
    };
    const auto got = download(rig.in);
    look();
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().message.starts_with("ההורדה של data/x נכשלה")) << got.error().message;
    EXPECT_GT(moments, 5);
    EXPECT_EQ(inexact, std::vector<std::string>{});
    EXPECT_EQ(rig.dir.read("Game.exe"), "MZ-B");  // placed before the failure
    // What the failed run never meant to touch is still vouched for.
    EXPECT_FALSE(neededPaths(rig.dir.path(), ma).contains("data/same"));

    rig.clock.onSleep = nullptr;
    serve(rig, ma, a);
    ASSERT_TRUE(download(rig.in));
    EXPECT_EQ(wrongFiles(rig.dir, a), std::set<std::string>{});
    EXPECT_EQ(neededPaths(rig.dir.path(), ma), std::set<std::string>{});
    EXPECT_EQ(localManifest(rig.dir.path())->version, "A");
}

// The local manifest still says release A and names only "a".
static void expectOnlyEntryA(const std::filesystem::path& dir) {
    const auto local = localManifest(dir);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->version, "A");
    ASSERT_EQ(local->files->size(), 1u);
    EXPECT_EQ((*local->files)[0].path, "a");
    EXPECT_EQ(local->total, 1);
}

TEST(WithdrawEntries, RewritesOnlyWhenTheRunReplacesANamedFile) {
    InstallRig rig;
    const Files a = {{"a", "1"}, {"b", "2"}, {"c.part", "3"}};
    ASSERT_TRUE(writeLocalManifest(rig.dir.path(), releaseOf("A", a)));
    const auto before = rig.dir.read(kLocalManifestName);

    const Manifest other = releaseOf("B", {{"z", "9"}});
    ASSERT_TRUE(withdrawEntries(rig.dir.path(), *other.files, PartialNames(other, *other.files)));
    EXPECT_EQ(rig.dir.read(kLocalManifestName), before);

    // b is replaced; c.part is the partial name of c.
    const Manifest next = releaseOf("B", {{"b", "new"}, {"c", "new"}});
    ASSERT_TRUE(withdrawEntries(rig.dir.path(), *next.files, PartialNames(next, *next.files)));
    expectOnlyEntryA(rig.dir.path());
}

TEST(WithdrawUnlisted, DropsWhatTheSweepDeletesAndKeepsTheVersion) {
    InstallRig rig;
    ASSERT_TRUE(writeLocalManifest(rig.dir.path(), releaseOf("A", {{"a", "1"}, {"B/x", "2"}})));
    const auto before = rig.dir.read(kLocalManifestName);
    // Every entry listed by the release: no write.
    ASSERT_TRUE(withdrawUnlisted(rig.dir.path(), releaseOf("B", {{"a", "9"}, {"B/x", "8"}})));
    EXPECT_EQ(rig.dir.read(kLocalManifestName), before);

    ASSERT_TRUE(withdrawUnlisted(rig.dir.path(), releaseOf("B", {{"a", "9"}, {"c", "7"}})));
    expectOnlyEntryA(rig.dir.path());
}

TEST(LocalManifestVersion, FollowsEveryChangeOfTheFile) {
    ScratchDir dir;
    const auto file = dir.path() / kLocalManifestName;
    EXPECT_EQ(localManifestVersion(dir.path()), std::nullopt);
    ASSERT_TRUE(writeLocalManifest(dir.path(), releaseOf("v1", {{"a", "1"}})));
    EXPECT_EQ(localManifestVersion(dir.path()), "v1");
    // Settled times, so the version may be kept; then the same size and time.
    const auto old = std::filesystem::file_time_type::clock::now() - 60s;
    std::filesystem::last_write_time(file, old);
    EXPECT_EQ(localManifestVersion(dir.path()), "v1");
    EXPECT_EQ(localManifestVersion(dir.path()), "v1");
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::string_view(R"({"version":"v)").size());
        f << '2';
    }
    std::filesystem::last_write_time(file, old);
    EXPECT_EQ(localManifestVersion(dir.path()), "v2");
    ASSERT_TRUE(writeLocalManifest(dir.path(), releaseOf("v3", {{"a", "1"}})));
    EXPECT_EQ(localManifestVersion(dir.path()), "v3");
    dir.write(kLocalManifestName, "not json");
    EXPECT_EQ(localManifestVersion(dir.path()), std::nullopt);
    std::filesystem::remove(file);
    EXPECT_EQ(localManifestVersion(dir.path()), std::nullopt);
}

// A run killed while writing the local manifest leaves its temporary file; the
// next run removes it, and nothing else of that kind.
TEST(Download, RemovesWhatAKilledRunLeftOfTheLocalManifest) {
    InstallRig rig;
    const std::string own = ".manifest.json.tmp" + std::to_string(currentProcessId()) + "-999999";
    rig.dir.write(".manifest.json.tmp1-3", "{}");
    rig.dir.write(own, "{}");
    rig.dir.write("config.json.tmp1-2", "{}");
    const Files files = {{"Game.exe", "MZ"}};
    serve(rig, releaseOf("1", files), files);
    ASSERT_TRUE(download(rig.in));
    EXPECT_FALSE(rig.dir.exists(".manifest.json.tmp1-3"));
    EXPECT_TRUE(rig.dir.exists(own));
    EXPECT_TRUE(rig.dir.exists("config.json.tmp1-2"));
}
