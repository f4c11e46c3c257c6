#include "platform/http_client.h"

#include "platform/text.h"
#include "platform/win32/wide.h"

#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace {
constexpr std::size_t kChunk = 256 * 1024;

struct InternetHandle {
    HINTERNET handle = nullptr;
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (handle) WinHttpCloseHandle(handle);
    }
};

std::vector<HttpHeader> parseRawHeaders(const std::string& raw) {
    std::vector<HttpHeader> out;
    std::size_t pos = raw.find("\r\n");  // the status line comes first
    while (pos != std::string::npos && pos < raw.size()) {
        pos += 2;
        const std::size_t end = raw.find("\r\n", pos);
        const std::string_view line = std::string_view(raw).substr(
            pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end;
        if (line.empty()) continue;
        if ((line[0] == ' ' || line[0] == '\t') && !out.empty()) {
            // An obsolete folded line continues the previous value.
            out.back().value += ' ';
            out.back().value += trimmed(line, " \t");
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        out.push_back(HttpHeader{std::string(trimmed(line.substr(0, colon), " \t")),
                                 std::string(trimmed(line.substr(colon + 1), " \t"))});
    }
    return out;
}

// All of WinHTTP's time-outs at once; zero means none. Waiting for the answer's
// headers has a limit of its own (90 s by default) that WinHttpSetTimeouts leaves alone.
void setTimeouts(HINTERNET request, int ms) {
    WinHttpSetTimeouts(request, ms, ms, ms, ms);
    DWORD headers = ms > 0 ? static_cast<DWORD>(ms) : INFINITE;
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers, sizeof headers);
}

// The time left for an exchange. WinHTTP's own time-outs bound each network
// step; checking the deadline between steps bounds the sum of them.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : limited_(limit.count() > 0), end_(std::chrono::steady_clock::now() + limit) {}

    bool passed() const { return limited_ && std::chrono::steady_clock::now() >= end_; }
    bool limited() const { return limited_; }

    // Gives every step at most the time that is left; false once none is left.
    bool arm(HINTERNET request) const {
        if (!limited_) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end_ - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        setTimeouts(request, static_cast<int>(std::min<long long>(left, INT_MAX)));
        return true;
    }

private:
    bool limited_;
    std::chrono::steady_clock::time_point end_;
};
}  // namespace

struct HttpClient::Impl {
    // One session for the client: WinHTTP keeps its connection pool per session.
    HINTERNET session = nullptr;
    DWORD openError = 0;
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->session = WinHttpOpen(L"ZAVU-Launcher", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    // Automatic proxy discovery arrived with Windows 8.1.
    if (!impl_->session)
        impl_->session = WinHttpOpen(L"ZAVU-Launcher", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!impl_->session) impl_->openError = GetLastError();
}

HttpClient::~HttpClient() {
    if (impl_->session) WinHttpCloseHandle(impl_->session);
}

namespace {
// Where a request goes, from its URL.
struct Target {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // path and query
    bool secure = false;
};

// One exchange, in the steps the POSIX client leaves to libcurl.
class Exchange {
public:
    Exchange(const HttpRequest& request, HINTERNET session)
        : request_(request),
          session_(session),
          prefix_(request.method + " \"" + request.url + "\": "),
          deadline_(request.timeout) {}

    Result<HttpResponse> run(const BodySink& sink) {
        const Target target = TRY(crackUrl());
        TRY(open(target));
        TRY(addHeaders());
        TRY(sendRequest());
        TRY(sendSource());
        HttpResponse response = TRY(receiveHead());
        if (equalFolded(request_.method, "HEAD")) return response;
        // From here on a failure is one of the body, after the answer's status.
        auto body = receiveBody(response, sink);
        if (!body) body.error().status = response.status;
        return body;
    }

    std::unexpected<Error> failCode(DWORD code) const {
        return fail(prefix_ + windowsErrorText(code));
    }

private:
    std::unexpected<Error> timedOut() const { return failCode(ERROR_WINHTTP_TIMEOUT); }

    Result<Target> crackUrl() const {
        const std::wstring url = widen(request_.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwSchemeLength = static_cast<DWORD>(-1);
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
            return failCode(url.empty() ? ERROR_WINHTTP_INVALID_URL : GetLastError());
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
            return failCode(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        Target t{.host = std::wstring(parts.lpszHostName, parts.dwHostNameLength),
                 .port = parts.nPort,
                 .path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength),
                 .secure = parts.nScheme == INTERNET_SCHEME_HTTPS};
        if (parts.lpszExtraInfo) t.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        // The fragment belongs to the client, never to the request.
        if (const auto hash = t.path.find(L'#'); hash != std::wstring::npos) t.path.resize(hash);
        if (t.path.empty()) t.path = L"/";
        return t;
    }

    Result<void> open(const Target& target) {
        connection_.handle = WinHttpConnect(session_, target.host.c_str(), target.port, 0);
        if (!connection_.handle) return failCode(GetLastError());
        const std::wstring method = widen(request_.method.empty() ? "GET" : request_.method);
        req_.handle = WinHttpOpenRequest(connection_.handle, method.c_str(), target.path.c_str(),
                                         nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         target.secure ? WINHTTP_FLAG_SECURE : 0);
        if (!req_.handle) return failCode(GetLastError());
        // WinHTTP's defaults are not "no limit" (answers may pause 30 s at most);
        // without an overall limit each step may wait only as long as a stall is allowed.
        if (request_.timeout.count() <= 0)
            setTimeouts(req_.handle, static_cast<int>(std::min<long long>(
                                         request_.stallTimeout.count(), INT_MAX)));
        return {};
    }

    Result<void> addHeaders() {
        const auto& headers = request_.headers;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const auto& h = headers[i];
            // The length is WinHTTP's to send, from the body actually given.
            if (equalFolded(h.name, "Content-Length")) continue;
            const bool repeated =
                std::any_of(headers.begin(), headers.begin() + i,
                            [&](const HttpHeader& o) { return equalFolded(o.name, h.name); });
            // REPLACE overrides WinHTTP's own value (User-Agent, Accept) but removes
            // the header when the value is empty, and would drop repeated names.
            DWORD mode = WINHTTP_ADDREQ_FLAG_ADD;
            if (!repeated && !h.value.empty()) mode |= WINHTTP_ADDREQ_FLAG_REPLACE;
            TRY(addHeader(widen(h.name) + L": " + widen(h.value), mode));
        }
        return {};
    }

    Result<void> addHeader(const std::wstring& line, DWORD mode) {
        if (!WinHttpAddRequestHeaders(req_.handle, line.c_str(), static_cast<DWORD>(line.size()),
                                      mode))
            return failCode(GetLastError());
        return {};
    }

    // The request line and headers, with an in-memory body.
    Result<void> sendRequest() {
        total_ = request_.source ? request_.source->size
                                 : static_cast<std::int64_t>(request_.body.size());
        if (total_ < 0) return fail(prefix_ + "negative body size");
        constexpr std::int64_t kMaxLengthArg = 0xFFFFFFFE;
        if (!request_.source && total_ > kMaxLengthArg) return fail(prefix_ + "body too large");
        // Past 4 GiB the length no longer fits the parameter and goes in as a header.
        DWORD totalArg = static_cast<DWORD>(total_);
        if (total_ > kMaxLengthArg) {
            totalArg = WINHTTP_IGNORE_REQUEST_TOTAL_LENGTH;
            TRY(addHeader(L"Content-Length: " + std::to_wstring(total_),
                          WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE));
        }
        // An in-memory body goes out together with the request headers.
        const bool inlineBody = !request_.source && total_ > 0;
        if (!deadline_.arm(req_.handle)) return timedOut();
        if (!WinHttpSendRequest(
                req_.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                inlineBody ? const_cast<char*>(request_.body.data()) : WINHTTP_NO_REQUEST_DATA,
                inlineBody ? totalArg : 0, totalArg, 0))
            return failCode(GetLastError());
        return {};
    }

    // A streamed body, piece by piece.
    Result<void> sendSource() {
        if (!request_.source) return {};
        std::int64_t sent = 0;
        while (sent < total_) {
            const std::size_t cap =
                static_cast<std::size_t>(std::min<std::int64_t>(kChunk, total_ - sent));
            auto got = request_.source->read(buffer_.data(), cap);
            if (!got) return fail(prefix_ + got.error().message);
            const std::size_t n = std::min(*got, cap);
            if (n == 0)
                return fail(prefix_ + "the body ended after " + std::to_string(sent) + " of " +
                            std::to_string(total_) + " bytes");
            TRY(write(buffer_.data(), n));
            sent += static_cast<std::int64_t>(n);
        }
        return {};
    }

    Result<void> write(const char* data, std::size_t n) {
        for (std::size_t off = 0; off < n;) {
            if (!deadline_.arm(req_.handle)) return timedOut();
            DWORD written = 0;
            if (!WinHttpWriteData(req_.handle, data + off, static_cast<DWORD>(n - off), &written))
                return failCode(GetLastError());
            if (written == 0) return failCode(ERROR_WINHTTP_CONNECTION_ERROR);
            off += written;
        }
        return {};
    }

    // The status and the headers of the answer.
    Result<HttpResponse> receiveHead() {
        if (!deadline_.arm(req_.handle)) return timedOut();
        if (!WinHttpReceiveResponse(req_.handle, nullptr)) return failCode(GetLastError());
        HttpResponse response;
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(req_.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX))
            return failCode(GetLastError());
        response.status = static_cast<int>(status);
        response.headers = rawHeaders();
        return response;
    }

    std::vector<HttpHeader> rawHeaders() {
        DWORD bytes = 0;
        WinHttpQueryHeaders(req_.handle, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                            WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                            WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
        std::wstring raw(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
        if (!WinHttpQueryHeaders(req_.handle, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                                 WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &bytes,
                                 WINHTTP_NO_HEADER_INDEX))
            return {};
        raw.resize(bytes / sizeof(wchar_t));
        return parseRawHeaders(narrow(raw));
    }

    Result<HttpResponse> receiveBody(HttpResponse& response, const BodySink& sink) {
        const std::int64_t expected = declaredLength(response);
        std::int64_t received = 0;
        for (;;) {
            if (!deadline_.arm(req_.handle)) return timedOut();
            // With a deadline, asking what has arrived first keeps each read short,
            // so a slow trickle still meets the check above. Without one, a read
            // asks for the whole buffer: what has arrived is often only 8 KiB.
            DWORD want = static_cast<DWORD>(kChunk);
            if (deadline_.limited()) {
                DWORD available = 0;
                if (!WinHttpQueryDataAvailable(req_.handle, &available))
                    return failCode(GetLastError());
                if (available == 0) break;
                want = static_cast<DWORD>(std::min<std::size_t>(available, kChunk));
            }
            DWORD n = 0;
            if (!WinHttpReadData(req_.handle, buffer_.data(), want, &n))
                return failCode(GetLastError());
            if (n == 0) break;
            received += n;
            if (!sink) continue;
            const Flow flow = TRY(sink(response.status, std::string_view(buffer_.data(), n)));
            // Closing the request (on return) drops the connection rather than
            // draining the rest of the body into the pool.
            if (flow == Flow::stop) {
                response.stopped = true;
                return response;
            }
        }
        if (expected >= 0 && received < expected) return fail(prefix_ + "unexpected EOF");
        return response;
    }

    // WinHTTP may report a connection closed early as a normal end, so the
    // declared length is checked; -1 when there is none.
    static std::int64_t declaredLength(const HttpResponse& response) {
        if (!response.header("Transfer-Encoding").empty()) return -1;
        const std::string length = response.header("Content-Length");
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), value);
        if (!length.empty() && ec == std::errc() && end == length.data() + length.size())
            return value;
        return -1;
    }

    const HttpRequest& request_;
    HINTERNET session_;
    // Same shape as the other platforms' texts: METHOD "url": cause.
    const std::string prefix_;
    const Deadline deadline_;
    InternetHandle connection_;
    InternetHandle req_;
    std::int64_t total_ = 0;
    std::vector<char> buffer_ = std::vector<char>(kChunk);
};
}  // namespace

Result<HttpResponse> HttpClient::send(const HttpRequest& request, const BodySink& sink) {
    Exchange exchange(request, impl_->session);
    if (!impl_->session) return exchange.failCode(impl_->openError);
    return exchange.run(sink);
}
