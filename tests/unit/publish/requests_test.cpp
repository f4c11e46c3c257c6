/*
 * Calls the publish and launcher-upload handlers directly with bodies they must refuse and checks
 * the status and the answer text. The fixture owns the run record, puts it in the context given to
 * the handler, and the publish tests read it again afterwards to see that a refusal changed
 * nothing. Files that a case needs lie in a temporary folder that goes away with the fixture. Two
 * further tests pass plain text to the functions that decode a pick request and trim a picked
 * path.
 */
#include "publish/requests.h"
#include "publish/launcher_upload.h"
#include "publish/pick.h"
#include "publish/publish.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {
// The reader keeps its own copy of the body and returns a prefix from the start on every call.
// With a limit of 8192 a longer body loses its tail, so its JSON object stays open and cannot be
// decoded.
Request postWith(std::string body) {
    Request r;
    r.method = "POST";
    r.readBody = [body = std::move(body)](std::size_t limit) { return body.substr(0, limit); };
    return r;
}

// A temporary folder tied to the life of the object. Two random numbers in the name keep tests
// that run at the same time from sharing one.
struct Folder {
    fs::path root;
    Folder() {
        std::random_device rd;
        root =
            fs::temp_directory_path() / ("zavu-req-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root);
    }
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the test program.
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string file(const std::string& rel, const std::string& content) const {
        fs::create_directories((root / rel).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a handler can look at the file. Binary mode keeps line ends as given.
        std::ofstream(root / rel, std::ios::binary) << content;
        return (root / rel).string();
    }
    std::string folder(const std::string& rel) const {
        fs::create_directories(root / rel);
        return (root / rel).string();
    }
};

// Adds the quotes and escapes the content, so a path with backslashes can be pasted into a request
// body as a complete JSON value.
std::string jsonText(const std::string& s) {
    return Json(s).dump();
}

class PublishHandlers : public testing::Test {
protected:
    RunRecord run;
    // Nothing listens there: a request that got through would fail, not hang.
    HttpClient client;
    // Uses run and client, so both must stay declared above it: members are initialised in the
    // order of their declaration.
    PublishContext ctx{.run = run,
                       .serverUrl = "http://127.0.0.1:9",
                       .http = transportOf(client),
                       .stateReport = [] { return Json::object(); }};
    Folder dir;

    Response call(void (*handler)(PublishContext&, const Request&, Response&), std::string body) {
        Response res;
        handler(ctx, postWith(std::move(body)), res);
        return res;
    }
    // This wrapper and the next give both handlers the one function pointer type that call()
    // accepts.
    static void publishHandler(PublishContext& a, const Request& r, Response& s) {
        apiPublish(a, r, s);
    }
    static void launcherHandler(PublishContext& a, const Request& r, Response& s) {
        apiPublishLauncher(a, r, s);
    }
};

struct Refusal {
    const char* name;
    // "$DIR" stands for a JSON text naming the test's folder.
    std::string body;
    int status;
    std::string message;
};

// Replaces the first placeholder only. The quotes come with the inserted text, so a case writes
// {"Dir":$DIR} without its own; a body without the placeholder passes unchanged.
std::string withDir(std::string body, const std::string& dir) {
    const auto at = body.find("$DIR");
    return at == std::string::npos ? body : body.replace(at, 4, jsonText(dir));
}

const std::string kNoRelease = "בתיקייה צריכים להיות Game.exe ותיקיית web\n";

class PublishRefusals : public PublishHandlers, public testing::WithParamInterface<Refusal> {};

// The test's folder has web/index.html but no Game.exe at its top, which is what NoGameExe relies
// on. That case also spells its keys Dir and TOKEN, so reaching the folder check shows that key
// case does not matter.
TEST_P(PublishRefusals, AnswerWithoutStartingAPublish) {
    dir.file("web/index.html", "i");
    dir.folder("index-is-folder/web/index.html");
    dir.file("index-is-folder/Game.exe", "g");
    dir.folder("game-is-folder/Game.exe");
    dir.file("game-is-folder/web/index.html", "i");
    run.update([](Progress& p) {
        p.checked = true;
        // A recognisable version, so that a handler which reset the record before refusing would
        // fail the comparison below.
        p.version = "v1";
    });
    const Progress before = run.snapshot();

    const auto& c = GetParam();
    const Response res = call(publishHandler, withDir(c.body, dir.root.string()));
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.body, c.message);
    const Progress after = run.snapshot();
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.version, before.version);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, PublishRefusals,
    testing::Values(
        Refusal{"Empty", "", 400, "bad request\n"},
        Refusal{"NotJson", "dir=x", 400, "bad request\n"},
        Refusal{"Array", "[1]", 400, "bad request\n"},
        Refusal{"NoToken", R"({"dir":"/x"})", 400, "bad request\n"},
        Refusal{"EmptyToken", R"({"dir":"/x","token":""})", 400, "bad request\n"},
        Refusal{"NoDir", R"({"token":"t"})", 400, "bad request\n"},
        Refusal{"DirNotText", R"({"dir":5,"token":"t"})", 400, "bad request\n"},
        Refusal{"TokenWithLineBreak", R"({"dir":"/x","token":"t\r\nX-Evil: 1"})", 400,
                "bad request\n"},
        // The object does not end within the first 8,192 bytes.
        Refusal{"TooLong", R"({"dir":"/x","token":")" + std::string(8200, 't') + R"("})", 400,
                "bad request\n"},
        Refusal{"NoGameExe", R"({"Dir":$DIR,"TOKEN":"t"})", 400, kNoRelease},
        Refusal{"MissingFolder", R"({"dir":"/no/such/folder","token":"t"})", 400, kNoRelease}),
    [](const auto& info) { return std::string(info.param.name); });

// In each folder both required names exist, but one of them is a directory: the index page in a,
// the program in b. A check for mere existence would accept both.
TEST_F(PublishHandlers, TheRequiredFilesMustBeFiles) {
    dir.folder("a/web/index.html");
    dir.file("a/Game.exe", "g");
    dir.folder("b/Game.exe");
    dir.file("b/web/index.html", "i");
    for (const char* sub : {"a", "b"}) {
        const Response res =
            call(publishHandler,
                 R"({"dir":)" + jsonText((dir.root / sub).string()) + R"(,"token":"t"})");
        EXPECT_EQ(res.status, 400) << sub;
        EXPECT_EQ(res.body, kNoRelease) << sub;
    }
}

TEST_F(PublishHandlers, BusyWhileADownloadOrAPublishRuns) {
    dir.file("Game.exe", "g");
    dir.file("web/index.html", "i");
    for (const auto busy : {RunState::downloading, RunState::publishing}) {
        run.update([&](Progress& p) {
            p.state = busy;
            // A nonzero count shows that the refused request did not restart the progress of the
            // running job. The folder is a complete release and the body is valid, so only the
            // busy state can cause the 409.
            p.done = 7;
        });
        const Response res =
            call(publishHandler, R"({"dir":)" + jsonText(dir.root.string()) + R"(,"token":"t"})");
        EXPECT_EQ(res.status, 409);
        EXPECT_EQ(res.body, "busy\n");
        EXPECT_EQ(run.snapshot().state, busy);
        EXPECT_EQ(run.snapshot().done, 7);
    }
}

// Unlike a publish, a body without a token gets as far as the file check here, but a token with a
// line break is still a bad request. The zip message covers a text file, a one-byte file, a folder
// named like a zip and a missing path.
TEST_F(PublishHandlers, LauncherUploadRefusals) {
    const std::string text = dir.file("notes.txt", "hello");
    const std::string oneByte = dir.file("one.zip", "P");
    const std::string folder = dir.folder("pkg.zip");
    const std::string zipMessage = "צריך לבחור קובץ zip\n";
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {"", "bad request\n"},
        {"{", "bad request\n"},
        {R"({"token":"t"})", "bad request\n"},
        {R"({"file":"","token":"t"})", "bad request\n"},
        {R"({"file":"x.zip","token":"a\nb"})", "bad request\n"},
        {R"({"file":)" + jsonText(text) + "}", zipMessage},
        {R"({"FILE":)" + jsonText(oneByte) + "}", zipMessage},
        {R"({"file":)" + jsonText(folder) + "}", zipMessage},
        {R"({"file":)" + jsonText((dir.root / "none.zip").string()) + "}", zipMessage},
    };
    for (const auto& c : cases) {
        const Response res = call(launcherHandler, c.body);
        EXPECT_EQ(res.status, 400) << c.body;
        EXPECT_EQ(res.body, c.message) << c.body;
    }
}

// The key matches in any case, the value only as written: KIND with file asks for the zip, kind
// with File does not. Unreadable input falls back to the folder choice and is no error.
TEST(PickRequest, OnlyTheExactWordFileAsksForThePackage) {
    const struct {
        std::string body;
        PickKind kind;
    } cases[] = {
        {R"({"kind":"file"})", PickKind::zipFile}, {R"({"KIND":"file"})", PickKind::zipFile},
        {R"({"kind":"File"})", PickKind::folder},  {R"({"kind":"folder"})", PickKind::folder},
        {R"({"kind":5})", PickKind::folder},       {"", PickKind::folder},
        {R"({"kind":"fi)", PickKind::folder},      {"[\"file\"]", PickKind::folder},
    };
    for (const auto& c : cases) EXPECT_EQ(decodePickKind(c.body), c.kind) << c.body;
}

// Spaces inside the path stay, as in "a b", and a leading UTF-8 byte order mark goes. That literal
// is split in two because the C after \xBF would otherwise be read as one more hex digit.
TEST(PickAnswer, WhiteSpaceAroundThePathIsRemoved) {
    const struct {
        std::string out;
        std::string path;
    } cases[] = {
        {"C:\\Games\\release\r\n", "C:\\Games\\release"},
        {"  /home/a b/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\n",
         "/home/a b/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
        {"\xEF\xBB\xBF"
         "C:\\\xd7\xa9\r\n",
         "C:\\\xd7\xa9"},
        {"\t\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmedPath(c.out), c.path);
}
}  // namespace
