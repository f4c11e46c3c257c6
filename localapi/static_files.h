#pragma once
// Serves the built-in interface tree from memory.
#include "localapi/embedded.h"
#include "localapi/http.h"

#include <map>
#include <span>
#include <string>
#include <string_view>

// Content type from a file name's extension; ".js" is always
// "text/javascript; charset=utf-8".
std::string contentTypeFor(std::string_view name);

// Whether an Accept-Encoding value admits gzip (listed, or by "*", with a
// weight above 0).
bool acceptsGzip(std::string_view acceptEncoding);

class StaticFiles {
public:
    // serverOrigin is the game server the pages may call and load images from.
    StaticFiles(std::span<const EmbeddedFile> files, std::string_view serverOrigin);

    // "/" serves index.html; a file path serves the file; anything else is 404.
    // HEAD and single byte ranges are answered as a static file server does.
    // A gzipped file goes out as it is stored to a client that accepts gzip
    // and asks for no range, else unpacked. Every answer carries the
    // protection headers; a request for a frame is refused with 403.
    void serve(const Request& req, Response& res) const;

private:
    const std::string& policyFor(std::string_view name) const;

    std::map<std::string, EmbeddedFile, std::less<>> files_;
    // The policy of each page, with the hashes of its inline blocks.
    std::map<std::string, std::string, std::less<>> policies_;
    std::string basePolicy_;
};
