#include "localapi/guard.h"

#include "localapi/answers.h"

#include <string>

Handler localOnly(std::uint16_t port, Handler next) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string origin = "http://" + host;
    return [host, origin, next = std::move(next)](const Request& req, Response& res) {
        if (req.header("Host") != host) return errorAnswer(res, 403, "forbidden");
        const std::string_view from = req.header("Origin");
        if (!from.empty() && from != origin) return errorAnswer(res, 403, "forbidden");
        if (req.method == "POST" && req.path.starts_with("/api/") &&
            req.header("Content-Type") != "application/json")
            return errorAnswer(res, 415, "json only");
        next(req, res);
    };
}

Handler post(Handler handler) {
    return [handler = std::move(handler)](const Request& req, Response& res) {
        if (req.method != "POST") return errorAnswer(res, 405, "POST only");
        handler(req, res);
    };
}
