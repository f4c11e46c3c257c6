/*
 * Runs publish from end to end against a scripted server and a real folder. For each file the
 * server is asked for the blob by its SHA-256, blobs it lacks are uploaded, and the manifest is
 * posted last, so a release is announced only once its files are there. The tests read the
 * requests the server recorded, the progress left in the RunRecord and the error text shown to the
 * user.
 */
#include "publish/publish.h"
#include "install_fakes.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

namespace {
const std::string kServer = "http://game.test";

// A release folder on disk and a scripted server that has none of its files.
struct PublishRig {
    // Members are built in this order: server takes clock, and job takes its folder from dir, so
    // both of those must stay above their users.
    ScratchDir dir;
    FakeClock clock;
    FakeServer server{clock};
    RunRecord run;
    PublishJob job{.serverUrl = kServer, .folder = dir.path(), .token = "admin-token"};

    PublishRig() {
        dir.write("Game.exe", "MZ game");
        dir.write("web/index.html", "<html>");
        dir.write(".hidden", "never sent");
        server.on("/api/admin/release", {{.body = "{}"}});
    }
    // Scripts the public download address, which tells publish that the blob can be skipped.
    void serverHas(const std::string& content) {
        server.on("/game/blob/" + sha256Hex(content).value(), {{.status = 200}});
    }
    void acceptsUpload(const std::string& content) {
        server.on("/api/admin/blob/" + sha256Hex(content).value(), {{.body = "ok"}});
    }
    // Returns the first header with exactly this name, or an empty string when there is none.
    std::string header(const FakeServer::Seen& seen, const std::string& name) {
        for (const auto& h : seen.headers)
            if (h.name == name) return h.value;
        return {};
    }
};

TEST(PublishRun, UploadsWhatTheServerLacksThenPostsTheManifest) {
    PublishRig rig;
    rig.serverHas("MZ game");
    rig.acceptsUpload("<html>");
    auto result = publish(rig.job, rig.server.transport(), rig.run);
    ASSERT_TRUE(result) << result.error().message;

    EXPECT_EQ(rig.server.requests("/api/admin/blob/" + sha256Hex("MZ game").value()), 0);
    const auto uploads = rig.server.seen("/api/admin/blob/" + sha256Hex("<html>").value());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].method, "PUT");
    EXPECT_EQ(uploads[0].body, "<html>");
    EXPECT_EQ(rig.header(uploads[0], "Authorization"), "Bearer admin-token");

    const auto posted = rig.server.seen("/api/admin/release");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].method, "POST");
    auto doc = decodeJSON(posted[0].body);
    ASSERT_TRUE(doc);
    const Json& files = (*doc)["manifest"]["files"];
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["path"], "Game.exe");
    EXPECT_EQ(files[1]["path"], "web/index.html");
    EXPECT_EQ((*doc)["manifest"]["total"], 13);

    const Progress p = rig.run.snapshot();
    EXPECT_EQ(p.total, 13);
    // The skipped file counts as done too: 7 bytes of "MZ game" and 6 of "<html>" make 13.
    EXPECT_EQ(p.done, 13);
    EXPECT_EQ(p.file, "web/index.html");
}

TEST(PublishRun, TheFirstRefusalEndsItWithTheServersWords) {
    const struct {
        const char* name;
        // Holds a file's content, which is hashed below to form the blob's address.
        std::string blobPath;  // "" for the release
        FakeAnswer answer;
        std::string error;
        bool manifestPosted;
    } cases[] = {
        {"Upload",
         "MZ game",
         {.status = 500, .body = "disk full"},
         "העלאת Game.exe נכשלה: disk full",
         false},
        {"Release", "", {.status = 403, .body = "not an admin"}, "פרסום נכשל: not an admin", true},
        {"Broken",
         "MZ game",
         {.status = 0, .transportError = "connection refused"},
         "connection refused",
         false},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps request counts and scripted answers from carrying over.
        PublishRig rig;
        rig.acceptsUpload("MZ game");
        rig.acceptsUpload("<html>");
        // Everything is scripted to succeed first; the case's answer then replaces the one at the
        // address that should fail.
        if (c.blobPath.empty()) {
            rig.server.on("/api/admin/release", {c.answer});
        } else {
            rig.server.on("/api/admin/blob/" + sha256Hex(c.blobPath).value(), {c.answer});
        }
        auto result = publish(rig.job, rig.server.transport(), rig.run);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().message, c.error) << c.name;
        // A failed upload must stop the run before the manifest is posted. In the Release case the
        // one request is the refused post itself.
        EXPECT_EQ(rig.server.requests("/api/admin/release"), c.manifestPosted ? 1 : 0) << c.name;
    }
}

TEST(PublishRun, AFolderThatCannotBeReadSendsNothing) {
    PublishRig rig;
    rig.job.folder = rig.dir.path() / "missing";
    EXPECT_FALSE(publish(rig.job, rig.server.transport(), rig.run));
    EXPECT_EQ(rig.server.requests("/api/admin/release"), 0);
}
}  // namespace
