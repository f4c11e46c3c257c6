#include "platform/http_client.h"

#include "platform/text.h"

#include <algorithm>

std::string HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers)
        if (equalFolded(h.name, name)) return h.value;
    return {};
}

BodySink collectBody(std::string& body, std::size_t limit) {
    return [&body, limit](int, std::string_view chunk) {
        const std::size_t room = limit - std::min(limit, body.size());
        body.append(chunk.substr(0, room));
        return chunk.size() <= room ? Flow::more : Flow::stop;
    };
}

Result<HttpResponse> HttpClient::fetch(const HttpRequest& request, std::string& body,
                                       std::size_t limit) {
    body.clear();
    return send(request, collectBody(body, limit));
}

Transport transportOf(HttpClient& client) {
    return [&client](const HttpRequest& request, const BodySink& sink) {
        return client.send(request, sink);
    };
}
