#include "localapi/server.h"

#include "localapi/answers.h"
#include "platform/net.h"
#include "platform/text.h"
#include "platform/thread.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using SteadyTime = std::chrono::steady_clock::time_point;

namespace {
constexpr std::size_t kHeaderLimit = 64 * 1024;
// Read before the handler runs; more than any route reads.
constexpr std::size_t kBodyPrefetch = 64 * 1024;
// Unread body left after a handler is skipped up to this size to keep the
// connection; beyond it the connection is closed instead.
constexpr std::size_t kDrainLimit = 1024 * 1024;
// How long a refused client may go on sending before the connection closes,
// so that it reads the answer instead of a reset.
constexpr auto kLinger = std::chrono::milliseconds(500);
constexpr auto kWorkerIdle = std::chrono::seconds(10);
constexpr const char* kHandlerFailed = "שגיאה פנימית בלאנצ'ר";
// Pauses before accepting again after a failed accept (out of descriptors, say).
constexpr auto kFirstAcceptPause = std::chrono::milliseconds(5);
constexpr auto kLongestAcceptPause = std::chrono::seconds(1);

using Parser = http::request_parser<http::buffer_body>;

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

Request makeRequest(const Parser::value_type& head) {
    Request req;
    req.method = std::string(head.method_string());
    req.target = std::string(head.target());
    const std::string_view target(req.target);
    req.path = percentDecode(target.substr(0, target.find('?')));
    for (const auto& field : head)
        req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    return req;
}

// What the parser lets through but would let two readers disagree on where
// the body ends: repeated or listed lengths, and any coding but plain chunked.
bool framingIsAmbiguous(const Parser::value_type& head) {
    int lengths = 0;
    int codings = 0;
    for (const auto& field : head) {
        if (field.name() == http::field::content_length) {
            ++lengths;
            const auto v = field.value();
            if (v.empty() || v.find_first_not_of("0123456789") != beast::string_view::npos)
                return true;
        } else if (field.name() == http::field::transfer_encoding) {
            ++codings;
            if (!equalFolded(std::string_view(field.value().data(), field.value().size()),
                             "chunked"))
                return true;
        }
    }
    return lengths > 1 || codings > 1 || (lengths > 0 && codings > 0);
}

int refusalFor(beast::error_code ec) {
    return ec == http::error::header_limit ? 431 : 400;
}

void refusalAnswer(Response& res, int status) {
    switch (status) {
        case 408:
            return errorAnswer(res, 408, "request timeout");
        case 431:
            return errorAnswer(res, 431, "request header fields too large");
        default:
            return errorAnswer(res, 400, "bad request");
    }
}

// Runs handlers on tasks of their own: a handler that blocks (a picker has
// no time-out) holds up nothing else. At most one task per connection.
class WorkerPool {
public:
    void run(std::function<void()> job) {
        std::unique_lock g(lock_);
        jobs_.push_back(std::move(job));
        // A woken task counts as idle until it takes its job: one idle task per queued job.
        if (idle_ >= jobs_.size()) return wake_.notify_one();
        ++threads_;
        // Without a new task the queued job waits for the next one that finishes.
        if (!startThread([this] { work(); })) --threads_;
    }

    // Waits until every task has ended.
    void stop() {
        std::unique_lock g(lock_);
        stopping_ = true;
        wake_.notify_all();
        ended_.wait(g, [&] { return threads_ == 0; });
    }

private:
    void work() {
        std::unique_lock g(lock_);
        for (;;) {
            ++idle_;
            const bool woken =
                wake_.wait_for(g, kWorkerIdle, [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (!woken || jobs_.empty()) break;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            g.unlock();
            job();
            g.lock();
        }
        if (--threads_ == 0) ended_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    std::size_t threads_ = 0;
    bool stopping_ = false;
};
}  // namespace

class Connection;

struct LocalServer::Impl {
    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::uint16_t port = 0;
    ServerLimits limits;
    Handler handler;
    std::thread ioThread;
    // Set before the I/O task starts; other tasks read it, the thread object is the starter's.
    std::atomic<bool> serving{false};
    WorkerPool workers;

    // Touched on the I/O task only.
    std::list<std::shared_ptr<Connection>> connections;
    bool closed = false;
    bool accepting = false;
    // Accepted while every place was in a handler; started once one frees.
    std::optional<tcp::socket> parked;
    asio::steady_timer acceptPause{ioc};
    std::chrono::milliseconds nextPause = kFirstAcceptPause;

    void acceptNext();
    void acceptLater();
    void accepted(tcp::socket socket);
    void start(tcp::socket socket);
    bool evictOne(bool idleOnly = false);
    bool full() const { return connections.size() >= limits.connections; }
    void removed(Connection* c);
    void becameEvictable();
};

// One connection, driven on the I/O task; only the handler runs elsewhere.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    enum class Stage { waiting, reading, handling, writing, closing };

    Connection(LocalServer::Impl& server, tcp::socket socket)
        : server_(server), socket_(std::move(socket)), timer_(server.ioc) {}

    void start() { waitForRequest(); }

    // Whether closing it now loses no handler's work.
    bool evictable() const { return !finished_ && !closeAsked_ && stage_ != Stage::handling; }
    bool idle() const { return evictable() && stage_ == Stage::waiting; }
    SteadyTime since() const { return since_; }
    // Has answered a request: a client's kept-alive connection, not one that
    // never got as far as a whole request.
    bool served() const { return served_ > 0; }
    std::list<std::shared_ptr<Connection>>::iterator self;

    // Ends the connection at once; a running handler still finishes first.
    void close() {
        closeAsked_ = true;
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        if (stage_ != Stage::handling) finish();
    }

private:
    // A completion of this connection's current step, unless it has ended.
    template <class F>
    auto step(F f) {
        return [self = shared_from_this(), f](beast::error_code ec, std::size_t n) {
            if (self->finished_) return;
            if (self->timedOut_) ec = beast::error::timeout;
            f(*self, ec, n);
        };
    }

    void enter(Stage stage, std::chrono::milliseconds limit) {
        stage_ = stage;
        since_ = std::chrono::steady_clock::now();
        timedOut_ = false;
        timer_.expires_after(limit);
        awaitLimit(++generation_);
    }

    // Past the limit the stage's reads are cancelled, and again every 50 ms: a
    // composed read between two of its own reads has nothing pending to
    // cancel, and a client that trickles bytes would keep it going.
    void awaitLimit(unsigned generation) {
        timer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
            if (ec || self->finished_ || generation != self->generation_) return;
            self->timedOut_ = true;
            beast::error_code ignored;
            self->socket_.cancel(ignored);
            self->timer_.expires_after(std::chrono::milliseconds(50));
            self->awaitLimit(generation);
        });
    }

    static bool isTimeout(beast::error_code ec) { return ec == beast::error::timeout; }
    // A request the parser refused, as opposed to a client that went away.
    static bool isMalformed(beast::error_code ec) {
        return ec.category() == beast::error_code(http::error::need_more).category() &&
               ec != http::error::end_of_stream && ec != http::error::partial_message;
    }

    void waitForRequest() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(boost::none);
        body_.clear();
        if (buffer_.size() > 0) return readHeader();
        enter(Stage::waiting, served_ == 0 ? server_.limits.firstByte : server_.limits.idle);
        server_.becameEvictable();
        socket_.async_read_some(buffer_.prepare(4096),
                                step([](Connection& c, beast::error_code ec, std::size_t n) {
                                    if (ec) return c.finish();  // idle too long, or the client left
                                    c.buffer_.commit(n);
                                    c.readHeader();
                                }));
    }

    void readHeader() {
        enter(Stage::reading, server_.limits.header);
        http::async_read_header(
            socket_, buffer_, *parser_,
            step([](Connection& c, beast::error_code ec, std::size_t) { c.headerRead(ec); }));
    }

    void headerRead(beast::error_code ec) {
        if (isTimeout(ec)) return refuse(408);
        if (isMalformed(ec)) return refuse(refusalFor(ec));
        if (ec) return finish();
        if (framingIsAmbiguous(parser_->get())) return refuse(400);
        if (parser_->is_done()) return dispatch();
        enter(Stage::reading, server_.limits.body);
        if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) return readBody();
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(socket_, asio::buffer(kContinue),
                          step([](Connection& c, beast::error_code ec, std::size_t) {
                              if (ec) return c.finish();
                              c.readBody();
                          }));
    }

    // Reads the body into body_ up to the prefetch limit, then hands over.
    void readBody() {
        if (parser_->is_done() || body_.size() >= kBodyPrefetch) return dispatch();
        auto& body = parser_->get().body();
        body.data = chunk_;
        body.size = std::min(sizeof chunk_, kBodyPrefetch - body_.size());
        http::async_read(socket_, buffer_, *parser_,
                         step([](Connection& c, beast::error_code ec, std::size_t) {
                             if (isTimeout(ec)) return c.refuse(408);
                             if (ec && ec != http::error::need_buffer)
                                 return isMalformed(ec) ? c.refuse(400) : c.finish();
                             c.takeChunk(&c.body_);
                             c.readBody();
                         }));
    }

    void takeChunk(std::string* into) {
        auto& body = parser_->get().body();
        const std::size_t n =
            body.data ? static_cast<std::size_t>(static_cast<char*>(body.data) - chunk_) : 0;
        if (into) into->append(chunk_, n);
    }

    void dispatch() {
        stage_ = Stage::handling;
        ++generation_;
        timer_.cancel();
        req_ = makeRequest(parser_->get());
        req_.readBody = [this, taken = false](std::size_t limit) mutable {
            if (std::exchange(taken, true)) return std::string();
            return body_.substr(0, limit);
        };
        server_.workers.run([self = shared_from_this()] {
            self->handled_ = self->runHandler();
            asio::post(self->server_.ioc, [self] { self->respond(); });
        });
    }

    bool runHandler() {
        res_ = Response{};
        try {
            server_.handler(req_, res_);
            return true;
        } catch (...) {
            // Nothing has gone out yet: the page gets an answer, the process goes on.
            res_ = Response{};
            errorAnswer(res_, 500, kHandlerFailed);
            return false;
        }
    }

    void respond() {
        if (finished_) return;
        if (closeAsked_) return finish();
        ++served_;
        const auto& head = parser_->get();
        bool drainable = parser_->is_done();
        if (auto rest = parser_->content_length_remaining(); !drainable && rest)
            drainable = *rest <= kDrainLimit;
        write(head.keep_alive() && handled_ && drainable, head.version(), req_.method == "HEAD");
    }

    void refuse(int status) {
        res_ = Response{};
        refusalAnswer(res_, status);
        write(false, 11, false);
    }

    void write(bool keepAlive, unsigned version, bool head) {
        keepAlive_ = keepAlive;
        out_.emplace();
        out_->version(version);
        out_->result(static_cast<unsigned>(res_.status));
        for (const auto& [k, v] : res_.headers) out_->insert(k, v);
        const std::string_view content = res_.content();
        const bool bodyless = res_.status == 204 || res_.status == 304;
        if (!bodyless) out_->content_length(content.size());
        out_->keep_alive(keepAlive);
        const bool sendBody = !head && !bodyless;
        out_->body().data =
            sendBody && !content.empty() ? const_cast<char*>(content.data()) : nullptr;
        out_->body().size = sendBody ? content.size() : 0;
        out_->body().more = false;
        serializer_.emplace(*out_);
        enter(Stage::writing, server_.limits.write);
        server_.becameEvictable();
        auto done = step([](Connection& c, beast::error_code ec, std::size_t) { c.written(ec); });
        if (sendBody)
            http::async_write(socket_, *serializer_, std::move(done));
        else
            http::async_write_header(socket_, *serializer_, std::move(done));
    }

    void written(beast::error_code ec) {
        serializer_.reset();
        out_.reset();
        if (ec) return finish();
        if (!keepAlive_) return linger();
        enter(Stage::reading, server_.limits.body);
        drain();
    }

    // Reads and drops what the handler left of the body.
    void drain() {
        if (parser_->is_done()) return waitForRequest();
        auto& body = parser_->get().body();
        body.data = chunk_;
        body.size = sizeof chunk_;
        http::async_read(socket_, buffer_, *parser_,
                         step([](Connection& c, beast::error_code ec, std::size_t) {
                             if (ec && ec != http::error::need_buffer) return c.finish();
                             c.takeChunk(nullptr);
                             c.drain();
                         }));
    }

    // Stops sending, then reads whatever the client still sends for a moment,
    // so that it reads the answer instead of a reset.
    void linger() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        enter(Stage::closing, std::chrono::duration_cast<std::chrono::milliseconds>(kLinger));
        lingerRead();
    }

    void lingerRead() {
        socket_.async_read_some(asio::buffer(chunk_),
                                step([](Connection& c, beast::error_code ec, std::size_t) {
                                    if (ec) return c.finish();
                                    c.lingerRead();
                                }));
    }

    // Runs once when the connection is over.
    void finish() {
        if (finished_) return;
        finished_ = true;
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        timer_.cancel();
        stage_ = Stage::closing;
        server_.removed(this);
    }

    LocalServer::Impl& server_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::string body_;
    char chunk_[16 * 1024];
    Request req_;
    Response res_;
    std::optional<http::response<http::buffer_body>> out_;
    std::optional<http::response_serializer<http::buffer_body>> serializer_;
    Stage stage_ = Stage::waiting;
    SteadyTime since_{};
    unsigned generation_ = 0;
    std::size_t served_ = 0;
    bool timedOut_ = false;
    bool handled_ = true;
    bool keepAlive_ = false;
    bool closeAsked_ = false;
    bool finished_ = false;
};

void LocalServer::Impl::acceptNext() {
    if (closed || accepting) return;
    if (parked) {
        if (full() && !evictOne(true)) return;
        auto socket = std::move(*parked);
        parked.reset();
        start(std::move(socket));
    }
    // With every place taken by a running handler, new clients wait in the
    // backlog until one ends.
    if (full() && std::none_of(connections.begin(), connections.end(),
                               [](const auto& c) { return c->evictable(); }))
        return;
    accepting = true;
    acceptor.async_accept([self = this](beast::error_code ec, tcp::socket socket) {
        self->accepting = false;
        if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;  // closed
        if (ec) {
            // Out of descriptors: an idle connection gives its own up.
            if (ec == asio::error::no_descriptors && self->evictOne()) return self->acceptNext();
            return self->acceptLater();
        }
        self->nextPause = kFirstAcceptPause;
        self->accepted(std::move(socket));
        self->acceptNext();
    });
}

// A failed accept must not end serving for good: wait, then listen on.
void LocalServer::Impl::acceptLater() {
    acceptPause.expires_after(nextPause);
    nextPause = std::min<std::chrono::milliseconds>(nextPause * 2, kLongestAcceptPause);
    acceptPause.async_wait([self = this](beast::error_code ec) {
        if (!ec && self->acceptor.is_open()) self->acceptNext();
    });
}

void LocalServer::Impl::accepted(tcp::socket socket) {
    if (full() && !evictOne()) {
        parked.emplace(std::move(socket));
        return;
    }
    start(std::move(socket));
}

void LocalServer::Impl::start(tcp::socket socket) {
    try {
        auto c = std::make_shared<Connection>(*this, std::move(socket));
        c->self = connections.insert(connections.end(), c);
        c->start();
    } catch (const std::exception&) {
        // No room for it: the client sees the connection close.
    }
}

// Closes the connection that has waited longest outside a handler, first
// among those that never made a whole request: a flood of idle clients then
// closes its own before the page's kept-alive ones.
bool LocalServer::Impl::evictOne(bool idleOnly) {
    Connection* oldest = nullptr;
    const auto before = [](const Connection& a, const Connection& b) {
        return a.served() != b.served() ? !a.served() : a.since() < b.since();
    };
    for (const auto& c : connections)
        if ((idleOnly ? c->idle() : c->evictable()) && (!oldest || before(*c, *oldest)))
            oldest = c.get();
    if (!oldest) return false;
    oldest->close();
    return true;
}

void LocalServer::Impl::removed(Connection* c) {
    // Keeps the connection alive until its last handler has returned.
    asio::post(ioc, [keep = *c->self] {});
    connections.erase(c->self);
    becameEvictable();
}

void LocalServer::Impl::becameEvictable() {
    if (!accepting && !closed) acceptNext();
}

LocalServer::LocalServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// NOLINTNEXTLINE(bugprone-exception-escape): a join that throws leaves nothing sound to do
LocalServer::~LocalServer() {
    closeAll();
    impl_->workers.stop();
    impl_->ioc.stop();
    if (impl_->ioThread.joinable()) impl_->ioThread.join();
}

Result<std::unique_ptr<LocalServer>> LocalServer::listen(std::uint16_t port, ServerLimits limits) {
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    if (impl->limits.connections == 0) impl->limits.connections = 1;
    beast::error_code ec;
    const tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), port);
    impl->acceptor.open(at.protocol(), ec);
    if (!ec && listenerReusesAddress())
        impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(at, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    impl->port = impl->acceptor.local_endpoint().port();
    return std::unique_ptr<LocalServer>(new LocalServer(std::move(impl)));
}

std::uint16_t LocalServer::port() const {
    return impl_->port;
}

void LocalServer::serve(Handler handler) {
    impl_->handler = std::move(handler);
    impl_->serving = true;
    asio::post(impl_->ioc, [impl = impl_.get()] { impl->acceptNext(); });
    impl_->ioThread = std::thread([impl = impl_.get()] {
        auto work = asio::make_work_guard(impl->ioc);
        for (;;) {
            try {
                impl->ioc.run();
                return;
            } catch (const std::exception&) {
                // One connection's failure ends only that connection's step.
            }
        }
    });
}

void LocalServer::closeAll() {
    // The listener belongs to the I/O task; close it there and wait, so the
    // port is free when this returns.
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    asio::post(impl_->ioc, [impl = impl_.get(), closed] {
        impl->closed = true;
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->acceptPause.cancel();
        if (impl->parked) impl->parked->close(ec);
        auto open = impl->connections;
        for (const auto& c : open) c->close();
        closed->set_value();
    });
    if (!impl_->serving) {
        beast::error_code ec;
        impl_->acceptor.close(ec);
    } else if (!impl_->ioc.get_executor().running_in_this_thread()) {
        done.wait_for(std::chrono::seconds(2));
    }
}

int requestRefusal(std::string_view bytes, Request* decoded) {
    Parser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);
    parser.eager(false);
    beast::error_code ec;
    std::size_t used = 0;
    while (!parser.is_header_done()) {
        const std::size_t n =
            parser.put(asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        used += n;
        if (ec == http::error::need_more) return -1;
        if (ec) return refusalFor(ec);
        if (n == 0) return -1;
    }
    if (framingIsAmbiguous(parser.get())) return 400;
    if (decoded) *decoded = makeRequest(parser.get());
    return 0;
}
