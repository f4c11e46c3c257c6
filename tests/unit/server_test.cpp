#include "host/server.h"

#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {
class ServerTest : public testing::Test {
protected:
    void SetUp() override {
        auto s = LocalServer::listen(0);
        ASSERT_TRUE(s) << s.error().message;
        server = std::move(*s);
        base = "http://127.0.0.1:" + std::to_string(server->port());
        server->serve([this](const Request& req, Response& res) {
            if (req.path == "/block") release.get_future().wait();
            if (req.path == "/echo") res.body = req.readBody(5);
            else res.body = "ok " + req.method;
        });
    }

    Result<std::string> get(const std::string& path, const std::string& method = "GET",
                            const std::string& body = "") {
        std::string out;
        auto r = client.fetch({.method = method, .url = base + path, .body = body,
                               .timeout = std::chrono::seconds(10)},
                              out, 1 << 20);
        if (!r) return std::unexpected(r.error());
        return out;
    }

    std::unique_ptr<LocalServer> server;
    std::string base;
    std::promise<void> release;
    HttpClient client;
};

TEST_F(ServerTest, ABlockedHandlerHoldsUpNoOtherRequest) {
    auto blocked = std::async(std::launch::async, [&] { return get("/block"); });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/").value_or("failed"), "ok GET");
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(blocked.get().value_or("failed"), "ok GET");
}

TEST_F(ServerTest, HandlersReadOnlyTheBytesTheyAskFor) {
    EXPECT_EQ(get("/echo", "POST", "0123456789").value_or("failed"), "01234");
    // The unread rest of the body does not spill into the next request.
    EXPECT_EQ(get("/", "POST", "xyz").value_or("failed"), "ok POST");
}

TEST_F(ServerTest, HeadAnswersCarryNoBody) {
    std::string body = "untouched";
    auto r = client.fetch({.method = "HEAD", .url = base + "/"}, body, 100);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(body, "");
    EXPECT_EQ(r->header("Content-Length"), "7");  // "ok HEAD"
}

TEST_F(ServerTest, CloseAllEndsTheListenerAndOpenConnections) {
    ASSERT_TRUE(get("/"));  // leaves a kept-alive connection in the client
    server->closeAll();
    EXPECT_FALSE(get("/"));
    // The port is free again for a launcher that takes over.
    EXPECT_TRUE(LocalServer::listen(server->port()));
    release.set_value();
}
}  // namespace
