#pragma once
#include "platform/error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HttpHeader {
    std::string name;
    std::string value;
};

// A request body read piece by piece (an upload streamed from disk).
struct BodySource {
    std::int64_t size = 0;
    // Fills up to cap bytes; returns how many were written (0 only at the end).
    std::function<Result<std::size_t>(char* buffer, std::size_t cap)> read;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    // Sent when no source is given; an empty body sends no content.
    std::string body;
    std::optional<BodySource> source;
    // Limit for the whole exchange, answer body included; zero means none.
    std::chrono::milliseconds timeout{0};
    // Fails the exchange when no bytes move for this long; zero means none.
    std::chrono::milliseconds stallTimeout{0};
};

struct HttpResponse {
    int status = 0;
    std::vector<HttpHeader> headers;
    // True when the body sink asked to stop before the body ended.
    bool stopped = false;

    // First value of the header, matched without regard to case; empty when absent.
    std::string header(std::string_view name) const;
};

// What a body sink asks of the transfer after each piece.
enum class Flow { more, stop };

// Receives the answer body as it arrives. `stop` ends the transfer early
// (response.stopped); an error ends the exchange with that error, which keeps
// the answer's status.
using BodySink = std::function<Result<Flow>(int status, std::string_view chunk)>;

// Collects the body into `body` up to `limit` bytes; the transfer stops past that.
BodySink collectBody(std::string& body, std::size_t limit);

// An HTTP(S) client that keeps its connections open for reuse.
// send may be called from several tasks at once.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One exchange. Redirects are followed. A transport failure (no connection,
    // time-out, broken transfer) is an error; any status is a response.
    Result<HttpResponse> send(const HttpRequest& request, const BodySink& sink);

    // One exchange with the body collected into `body`, at most `limit` bytes
    // (the rest is not read and response.stopped is set).
    Result<HttpResponse> fetch(const HttpRequest& request, std::string& body, std::size_t limit);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// One exchange as the subsystems make it: a client's send, or a fake in tests.
using Transport = std::function<Result<HttpResponse>(const HttpRequest&, const BodySink&)>;

// Exchanges through `client`, which must outlive the transport.
Transport transportOf(HttpClient& client);
