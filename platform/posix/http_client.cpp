#include "platform/http_client.h"

#include "platform/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace {
constexpr long kReceiveBuffer = 256 * 1024;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Exchange {
    const HttpRequest* request;
    const BodySink* sink;
    HttpResponse response;
    CURL* curl;
    std::string uploadError;
    std::optional<Error> sinkError;
    bool statusKnown = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        ex->response.headers.clear();  // a new answer after a redirect
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        const std::string_view text = line;
        ex->response.headers.push_back({std::string(trimmed(text.substr(0, colon))),
                                        std::string(trimmed(text.substr(colon + 1)))});
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    long status = 0;
    curl_easy_getinfo(ex->curl, CURLINFO_RESPONSE_CODE, &status);
    ex->response.status = static_cast<int>(status);
    auto flow = (*ex->sink)(ex->response.status, std::string_view(data, size * count));
    if (!flow) {
        ex->sinkError = std::move(flow.error());
        return CURL_WRITEFUNC_ERROR;
    }
    if (*flow == Flow::stop) {
        ex->response.stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

size_t onUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    auto got = ex->request->source->read(buffer, size * count);
    if (!got) {
        ex->uploadError = got.error().message;
        return CURL_READFUNC_ABORT;
    }
    return *got;
}

void setMethodAndBody(CURL* curl, const HttpRequest& request, Exchange& ex) {
    const std::string& method = request.method;
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.source) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &ex);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.source->size));
    } else if (!request.body.empty() || method == "POST" || method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    if (method != "GET" && method != "HEAD")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
}
}  // namespace

struct HttpClient::Impl {
    std::mutex lock;
    std::vector<CURL*> idle;  // handles keep their connections for the next exchange

    CURL* take() {
        std::lock_guard g(lock);
        if (idle.empty()) return curl_easy_init();
        CURL* c = idle.back();
        idle.pop_back();
        return c;
    }
    void give(CURL* c) {
        curl_easy_reset(c);
        std::lock_guard g(lock);
        idle.push_back(c);
    }
    ~Impl() {
        for (CURL* c : idle) curl_easy_cleanup(c);
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    initCurlOnce();
}
HttpClient::~HttpClient() = default;

Result<HttpResponse> HttpClient::send(const HttpRequest& request, const BodySink& sink) {
    CURL* curl = impl_->take();
    if (!curl) return fail("HTTP client unavailable");
    Exchange ex{.request = &request, .sink = &sink, .curl = curl};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZAVU-Launcher");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    if (request.stallTimeout.count() > 0) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(request.stallTimeout);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(seconds.count())));
    }
    // The default 16 KiB makes a large body cost a receive and a poll call per 16 KiB.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);

    setMethodAndBody(curl, request, ex);

    curl_slist* headers = nullptr;
    for (const auto& h : request.headers)
        headers = curl_slist_append(headers, (h.name + ": " + h.value).c_str());
    // curl would otherwise wait for "100 Continue" before large uploads.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    ex.response.status = static_cast<int>(status);
    curl_slist_free_all(headers);
    impl_->give(curl);

    if (ex.sinkError) {
        ex.sinkError->status = ex.response.status;
        return std::unexpected(std::move(*ex.sinkError));
    }
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && ex.response.stopped)) return ex.response;
    std::string text = curl_easy_strerror(rc);
    if (!ex.uploadError.empty()) text = ex.uploadError;
    return std::unexpected(Error{.message = request.method + " \"" + request.url + "\": " + text,
                                 .status = ex.response.status});
}
