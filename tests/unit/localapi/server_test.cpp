#include "localapi/server.h"

#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace {
class ServerTest : public testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(ServerLimits limits) {
        server.reset();
        auto s = LocalServer::listen(0, limits);
        ASSERT_TRUE(s) << s.error().message;
        server = std::move(*s);
        base = "http://127.0.0.1:" + std::to_string(server->port());
        server->serve([this](const Request& req, Response& res) {
            if (req.path == "/block") {
                ++blockedNow;
                released.wait();
            }
            if (req.path == "/throw") throw std::runtime_error("handler bug");
            if (req.path == "/echo")
                res.body = req.readBody(5);
            else
                res.body = "ok " + req.method;
        });
    }

    Result<std::string> get(const std::string& path, const std::string& method = "GET",
                            const std::string& body = "") {
        std::string out;
        auto r = client.fetch({.method = method,
                               .url = base + path,
                               .body = body,
                               .timeout = std::chrono::seconds(10)},
                              out, 1 << 20);
        if (!r) return std::unexpected(r.error());
        return out;
    }

    std::unique_ptr<LocalServer> server;
    std::string base;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> blockedNow{0};

    void waitUntilBlocked(int n) {
        for (int i = 0; i < 1000 && blockedNow < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(blockedNow, n);
    }
    HttpClient client;
};

TEST_F(ServerTest, ABlockedHandlerHoldsUpNoOtherRequest) {
    auto blocked = std::async(std::launch::async, [&] { return get("/block"); });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/").value_or("failed"), "ok GET");
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(blocked.get().value_or("failed"), "ok GET");
}

// Connected and silent, as an idle client holds it.
int idleConnection(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(ServerTest, BlockedHandlersAndIdleClientsBeyondThePlacesStarveNoRequest) {
    start({.connections = 4});
    std::vector<std::future<Result<std::string>>> blocked;
    for (int i = 0; i < 3; ++i)
        blocked.push_back(std::async(std::launch::async, [&] { return get("/block"); }));
    waitUntilBlocked(3);
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(idleConnection(server->port()));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/").value_or("failed"), "ok GET");
    release.set_value();
    for (auto& b : blocked) EXPECT_EQ(b.get().value_or("failed"), "ok GET");
    for (int fd : idle) ::close(fd);
}

TEST_F(ServerTest, WithEveryPlaceInAHandlerANewClientWaitsForTheFirstToEnd) {
    start({.connections = 2});
    auto first = std::async(std::launch::async, [&] { return get("/block"); });
    auto second = std::async(std::launch::async, [&] { return get("/block"); });
    waitUntilBlocked(2);
    auto waiting = std::async(std::launch::async, [&] { return get("/"); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(waiting.get().value_or("failed"), "ok GET");
    EXPECT_EQ(first.get().value_or("failed"), "ok GET");
    EXPECT_EQ(second.get().value_or("failed"), "ok GET");
}

TEST(RequestRefusal, MalformedFramingIsRefusedWherePassingItOnWouldMisreadTheBody) {
    const std::string start = "POST /x HTTP/1.1\r\nHost: h\r\n";
    const struct {
        std::string headers;
        int status;
    } cases[] = {
        {"Content-Length: 2\r\n", 0},
        {"Transfer-Encoding: chunked\r\n", 0},
        {"Transfer-Encoding: CHUNKED\r\n", 0},
        {"Content-Length: 2\r\nContent-Length: 2\r\n", 400},
        {"Content-Length: 2,2\r\n", 400},
        {"Content-Length: 0x2\r\n", 400},
        {"Transfer-Encoding: gzip\r\n", 400},
        {"Transfer-Encoding: chunked, gzip\r\n", 400},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 400},
        {"Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", 400},
        {"X: " + std::string(70 * 1024, 'a') + "\r\n", 431},
    };
    for (const auto& c : cases)
        EXPECT_EQ(requestRefusal(start + c.headers + "\r\n"), c.status) << c.headers.substr(0, 80);
    EXPECT_EQ(requestRefusal(start), -1);
    Request decoded;
    ASSERT_EQ(requestRefusal("GET /a%20b?c HTTP/1.1\r\nHost: h\r\n\r\n", &decoded), 0);
    EXPECT_EQ(decoded.path, "/a b");
    EXPECT_EQ(decoded.target, "/a%20b?c");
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

TEST_F(ServerTest, AHandlerThatThrowsGets500AndServingGoesOn) {
    std::string body;
    auto r = client.fetch({.method = "POST",
                           .url = base + "/throw",
                           .body = "unread",
                           .timeout = std::chrono::seconds(10)},
                          body, 1 << 20);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(body.ends_with("\n")) << body;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(get("/").value_or("failed"), "ok GET");
}

// Out of descriptors, accepting fails for a while; serving must not end for good.
TEST_F(ServerTest, ServingGoesOnAfterTheProcessRanOutOfDescriptors) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(client) + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(client)) >= 0;) fillers.push_back(fd);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(server->port());
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int connected = ::connect(client, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    // Gives the server time to meet the full table, which nothing shows from here.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_EQ(connected, 0);

    const std::string request = "GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    pollfd ready{client, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 20000), 1) << "the connection was never served";
    char answer[64];
    const ssize_t n = ::recv(client, answer, sizeof answer, 0);
    ::close(client);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(std::string_view(answer, static_cast<std::size_t>(n)).starts_with("HTTP/1.1 200"))
        << std::string(answer, n);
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
