#pragma once
// Requests and answers as the handlers see them, free of the server library.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // percent-decoded, without the query
    HeaderList headers;
    // Reads at most `limit` bytes of the body; the rest is never read.
    std::function<std::string(std::size_t limit)> readBody;

    // First value of a header, matched without regard to case; empty when absent.
    std::string_view header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

struct Response {
    int status = 200;
    HeaderList headers;
    std::string body;
    // Set instead of body for built-in files, which live as long as the process.
    std::string_view staticBody;
    bool hasStaticBody = false;

    void setHeader(std::string name, std::string value);
    std::string_view content() const { return hasStaticBody ? staticBody : std::string_view(body); }
};

using Handler = std::function<void(const Request&, Response&)>;
