#include "localapi/answers.h"

void errorAnswer(Response& res, int status, const std::string& message) {
    res.status = status;
    res.setHeader("Content-Type", "text/plain; charset=utf-8");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.hasStaticBody = false;
    res.body = message + "\n";
}

void writeJSON(Response& res, const Json& value) {
    res.status = 200;
    res.setHeader("Content-Type", "application/json");
    res.setHeader("Cache-Control", "no-store");
    res.hasStaticBody = false;
    res.body = encodeJSON(value);
}

void noContent(Response& res) {
    res.status = 204;
    res.hasStaticBody = false;
    res.body.clear();
}
