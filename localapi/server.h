#pragma once
// The loopback HTTP server: all connections on one I/O task, handlers on a
// pool of tasks, a bounded number of connections and time limits for every
// stage of a request.
#include "localapi/http.h"
#include "platform/error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct ServerLimits {
    // A new connection's first byte.
    std::chrono::milliseconds firstByte{15'000};
    // From the first byte of a request to the end of its header.
    std::chrono::milliseconds header{5'000};
    // From the end of the header to the end of the body (as far as it is read).
    std::chrono::milliseconds body{10'000};
    // A kept-alive connection waiting for its next request: longer than the
    // browser keeps an unused pooled connection, so it is the browser that closes.
    std::chrono::milliseconds idle{360'000};
    // Writing one answer.
    std::chrono::milliseconds write{60'000};
    // Open connections; when all are taken, the one that has waited longest
    // outside a handler is closed to make room (one that never made a whole
    // request before one kept alive after an answer).
    std::size_t connections = 256;
};

class LocalServer {
public:
    // Binds 127.0.0.1:port; fails when the port cannot be had.
    static Result<std::unique_ptr<LocalServer>> listen(std::uint16_t port,
                                                       ServerLimits limits = {});
    ~LocalServer();  // NOLINT(bugprone-exception-escape): see server.cpp

    std::uint16_t port() const;
    // Starts serving on a background task; returns at once.
    void serve(Handler handler);
    // Closes the listener and every open connection.
    void closeAll();

    struct Impl;

private:
    explicit LocalServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The status with which the server refuses the request that `bytes` begins
// (400 malformed, 431 header too large), 0 when it would pass the request on,
// -1 when the header is not complete. The request is decoded as for serving.
int requestRefusal(std::string_view bytes, Request* decoded = nullptr);
