#pragma once
// The loopback HTTP server: one task per connection, a 5 s limit for reading
// request headers and no other time-out.
#include "localapi/http.h"
#include "platform/error.h"

#include <cstdint>
#include <memory>

class LocalServer {
public:
    // Binds 127.0.0.1:port; fails when the port cannot be had.
    static Result<std::unique_ptr<LocalServer>> listen(std::uint16_t port);
    ~LocalServer();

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
