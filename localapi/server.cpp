#include "localapi/server.h"

#include "localapi/answers.h"
#include "platform/net.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <condition_variable>
#include <future>
#include <list>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
constexpr auto kHeaderTimeout = std::chrono::seconds(5);
constexpr std::size_t kHeaderLimit = 64 * 1024;
// Unread body left after a handler is skipped up to this size to keep the
// connection; beyond it the connection is closed instead.
constexpr std::size_t kDrainLimit = 1024 * 1024;
constexpr const char* kHandlerFailed = "שגיאה פנימית בלאנצ'ר";
// Pauses before accepting again after a failed accept (out of descriptors, say).
constexpr auto kFirstAcceptPause = std::chrono::milliseconds(5);
constexpr auto kLongestAcceptPause = std::chrono::seconds(1);

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// One connection on a task of its own, with its own I/O context so that a
// handler that blocks for minutes holds up nothing else.
class Connection {
public:
    Connection(asio::io_context& ioc, tcp::socket socket, const Handler& handler)
        : ioc_(ioc), stream_(std::move(socket)), handler_(handler) {}

    void run() {
        while (serveOne()) {
        }
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    }

private:
    bool runUntilDone(const std::function<void(std::function<void(beast::error_code)>)>& start) {
        beast::error_code result = asio::error::would_block;
        start([&](beast::error_code ec) { result = ec; });
        ioc_.restart();
        ioc_.run();
        return !result;
    }

    bool waitForRequest() {
        // An idle connection may wait for its next request without limit; the
        // header limit starts with the first byte.
        if (buffer_.size() > 0) return true;
        return runUntilDone([&](auto done) {
            stream_.socket().async_wait(tcp::socket::wait_read, done);
        });
    }

    bool readHeader(http::request_parser<http::buffer_body>& parser) {
        stream_.expires_after(kHeaderTimeout);
        const bool ok = runUntilDone([&](auto done) {
            http::async_read_header(stream_, buffer_, parser,
                                    [done](beast::error_code ec, std::size_t) { done(ec); });
        });
        stream_.expires_never();
        return ok;
    }

    // Reads body bytes into `out` until `limit` bytes or the end of the body.
    bool readBody(http::request_parser<http::buffer_body>& parser, std::string& out,
                  std::size_t limit) {
        char chunk[16 * 1024];
        while (!parser.is_done() && out.size() < limit) {
            auto& body = parser.get().body();
            body.data = chunk;
            body.size = std::min(sizeof chunk, limit - out.size());
            beast::error_code ec;
            http::read(stream_, buffer_, parser, ec);
            if (ec && ec != http::error::need_buffer) return false;
            out.append(chunk, body.data ? static_cast<char*>(body.data) - chunk : 0);
        }
        return true;
    }

    bool serveOne() {
        if (!waitForRequest()) return false;
        http::request_parser<http::buffer_body> parser;
        parser.header_limit(kHeaderLimit);
        parser.body_limit(boost::none);
        if (!readHeader(parser)) return false;

        const auto& head = parser.get();
        Request req = makeRequest(head);
        std::size_t consumed = 0;
        bool bodyBroken = false;
        req.readBody = [&](std::size_t limit) {
            std::string out;
            if (consumed == 0 && !readBody(parser, out, limit)) bodyBroken = true;
            consumed += out.size() + 1;
            return out;
        };

        Response res;
        bool handled = true;
        try {
            handler_(req, res);
        } catch (...) {
            handled = false;
        }
        if (!handled) {
            // Nothing has gone out yet: the page gets an answer, the process goes on.
            res = Response{};
            errorAnswer(res, 500, kHandlerFailed);
        }

        std::string rest;
        const bool drained =
            handled && !bodyBroken && readBody(parser, rest, kDrainLimit) && parser.is_done();
        const bool keepAlive = head.keep_alive() && drained;
        return writeResponse(req, res, head.version(), keepAlive) && keepAlive;
    }

    static Request makeRequest(const http::request_parser<http::buffer_body>::value_type& head) {
        Request req;
        req.method = std::string(head.method_string());
        req.target = std::string(head.target());
        const std::string_view target(req.target);
        req.path = percentDecode(target.substr(0, target.find('?')));
        for (const auto& field : head)
            req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        return req;
    }

    bool writeResponse(const Request& req, const Response& res, unsigned version, bool keepAlive) {
        http::response<http::buffer_body> out;
        out.version(version);
        out.result(static_cast<unsigned>(res.status));
        for (const auto& [k, v] : res.headers) out.insert(k, v);
        const std::string_view content = res.content();
        const bool bodyless = res.status == 204 || res.status == 304;
        if (!bodyless) out.content_length(content.size());
        out.keep_alive(keepAlive);
        const bool sendBody = req.method != "HEAD" && !bodyless;
        out.body().data = sendBody && !content.empty() ? const_cast<char*>(content.data()) : nullptr;
        out.body().size = sendBody ? content.size() : 0;
        out.body().more = false;

        http::response_serializer<http::buffer_body> sr(out);
        beast::error_code ec;
        if (!sendBody) {
            http::write_header(stream_, sr, ec);
        } else {
            http::write(stream_, sr, ec);
        }
        return !ec;
    }

    asio::io_context& ioc_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    const Handler& handler_;
};
}  // namespace

struct LocalServer::Impl {
    asio::io_context acceptIoc;
    tcp::acceptor acceptor{acceptIoc};
    std::uint16_t port = 0;
    Handler handler;
    std::thread acceptThread;

    std::mutex lock;  // guards connections and closed
    std::condition_variable allClosed;
    std::list<Connection*> connections;
    bool closed = false;

    asio::steady_timer acceptPause{acceptIoc};
    std::chrono::milliseconds nextPause = kFirstAcceptPause;

    void acceptNext() {
        try {
            auto ioc = std::make_shared<asio::io_context>(1);
            acceptor.async_accept(*ioc, [this, ioc](beast::error_code ec, tcp::socket socket) {
                if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;  // closed
                if (ec || !startConnection(ioc, std::move(socket))) return acceptLater();
                nextPause = kFirstAcceptPause;
                acceptNext();
            });
        } catch (const std::exception&) {
            // The next connection's context takes descriptors of its own.
            acceptLater();
        }
    }

    // A failed accept must not end serving for good: wait, then listen on.
    void acceptLater() {
        acceptPause.expires_after(nextPause);
        nextPause = std::min<std::chrono::milliseconds>(nextPause * 2, kLongestAcceptPause);
        acceptPause.async_wait([this](beast::error_code ec) {
            if (!ec && acceptor.is_open()) acceptNext();
        });
    }

    bool startConnection(const std::shared_ptr<asio::io_context>& ioc, tcp::socket socket) {
        std::shared_ptr<tcp::socket> held;
        try {
            held = std::make_shared<tcp::socket>(std::move(socket));
            std::thread([this, ioc, held] { runConnection(*ioc, std::move(*held)); }).detach();
            return true;
        } catch (const std::exception&) {
            // No task for it: the client sees the connection close.
            beast::error_code ignored;
            if (held) held->close(ignored);
            return false;
        }
    }

    void runConnection(asio::io_context& ioc, tcp::socket socket) {
        Connection conn(ioc, std::move(socket), handler);
        std::list<Connection*>::iterator self;
        {
            std::lock_guard g(lock);
            if (closed) return;
            self = connections.insert(connections.end(), &conn);
        }
        try {
            conn.run();
        } catch (...) {
            // Whatever broke this connection ends only it; the socket closes with conn.
        }
        std::lock_guard g(lock);
        connections.erase(self);
        if (connections.empty()) allClosed.notify_all();
    }
};

LocalServer::LocalServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LocalServer::~LocalServer() {
    closeAll();
    if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
    std::unique_lock g(impl_->lock);
    impl_->allClosed.wait(g, [&] { return impl_->connections.empty(); });
}

Result<std::unique_ptr<LocalServer>> LocalServer::listen(std::uint16_t port) {
    auto impl = std::make_unique<Impl>();
    beast::error_code ec;
    const tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), port);
    impl->acceptor.open(at.protocol(), ec);
    if (!ec && listenerReusesAddress()) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(at, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    impl->port = impl->acceptor.local_endpoint().port();
    return std::unique_ptr<LocalServer>(new LocalServer(std::move(impl)));
}

std::uint16_t LocalServer::port() const { return impl_->port; }

void LocalServer::serve(Handler handler) {
    impl_->handler = std::move(handler);
    impl_->acceptNext();
    impl_->acceptThread = std::thread([impl = impl_.get()] {
        try {
            impl->acceptIoc.run();
        } catch (const std::exception&) {
            // Serving ends; the process goes on until its lifetime ends.
        }
    });
}

void LocalServer::closeAll() {
    // The listener belongs to the accept task; close it there and wait, so the
    // port is free when this returns.
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    asio::post(impl_->acceptIoc, [impl = impl_.get(), closed] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->acceptPause.cancel();
        closed->set_value();
    });
    if (impl_->acceptThread.joinable() && impl_->acceptThread.get_id() != std::this_thread::get_id())
        done.wait_for(std::chrono::seconds(2));
    std::lock_guard g(impl_->lock);
    impl_->closed = true;
    for (Connection* c : impl_->connections) c->close();
}
