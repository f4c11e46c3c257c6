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
        const std::string_view line =
            std::string_view(raw).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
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

Result<HttpResponse> HttpClient::send(const HttpRequest& request, const BodySink& sink) {
    // Same shape as the other platforms' texts: METHOD "url": cause.
    const std::string prefix = request.method + " \"" + request.url + "\": ";
    const auto failCode = [&](DWORD code) { return fail(prefix + windowsErrorText(code)); };
    const auto timedOut = [&] { return failCode(ERROR_WINHTTP_TIMEOUT); };
    if (!impl_->session) return failCode(impl_->openError);

    const Deadline deadline(request.timeout);

    const std::wstring url = widen(request.url);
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
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // The fragment belongs to the client, never to the request.
    if (const auto hash = target.find(L'#'); hash != std::wstring::npos) target.resize(hash);
    if (target.empty()) target = L"/";

    InternetHandle connection(WinHttpConnect(impl_->session, host.c_str(), parts.nPort, 0));
    if (!connection.handle) return failCode(GetLastError());

    const std::wstring method = widen(request.method.empty() ? "GET" : request.method);
    InternetHandle req(WinHttpOpenRequest(connection.handle, method.c_str(), target.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE
                                                                                 : 0));
    if (!req.handle) return failCode(GetLastError());

    // WinHTTP's defaults are not "no limit" (answers may pause 30 s at most);
    // without an overall limit each step may wait only as long as a stall is allowed.
    if (request.timeout.count() <= 0)
        setTimeouts(req.handle, static_cast<int>(std::min<long long>(request.stallTimeout.count(), INT_MAX)));

    for (std::size_t i = 0; i < request.headers.size(); ++i) {
        const auto& h = request.headers[i];
        // The length is WinHTTP's to send, from the body actually given.
        if (equalFolded(h.name, "Content-Length")) continue;
        const bool repeated = std::any_of(request.headers.begin(), request.headers.begin() + i,
                                          [&](const HttpHeader& o) { return equalFolded(o.name, h.name); });
        // REPLACE overrides WinHTTP's own value (User-Agent, Accept) but removes
        // the header when the value is empty, and would drop repeated names.
        DWORD mode = WINHTTP_ADDREQ_FLAG_ADD;
        if (!repeated && !h.value.empty()) mode |= WINHTTP_ADDREQ_FLAG_REPLACE;
        const std::wstring line = widen(h.name) + L": " + widen(h.value);
        if (!WinHttpAddRequestHeaders(req.handle, line.c_str(), static_cast<DWORD>(line.size()), mode))
            return failCode(GetLastError());
    }

    const std::int64_t total =
        request.source ? request.source->size : static_cast<std::int64_t>(request.body.size());
    if (total < 0) return fail(prefix + "negative body size");
    constexpr std::int64_t kMaxLengthArg = 0xFFFFFFFE;
    if (!request.source && total > kMaxLengthArg) return fail(prefix + "body too large");
    // Past 4 GiB the length no longer fits the parameter and goes in as a header.
    DWORD totalArg = static_cast<DWORD>(total);
    if (total > kMaxLengthArg) {
        totalArg = WINHTTP_IGNORE_REQUEST_TOTAL_LENGTH;
        const std::wstring line = L"Content-Length: " + std::to_wstring(total);
        if (!WinHttpAddRequestHeaders(req.handle, line.c_str(), static_cast<DWORD>(line.size()),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return failCode(GetLastError());
    }

    // An in-memory body goes out together with the request headers.
    const bool inlineBody = !request.source && total > 0;
    if (!deadline.arm(req.handle)) return timedOut();
    if (!WinHttpSendRequest(req.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            inlineBody ? const_cast<char*>(request.body.data())
                                       : WINHTTP_NO_REQUEST_DATA,
                            inlineBody ? totalArg : 0, totalArg, 0))
        return failCode(GetLastError());

    std::vector<char> buffer(kChunk);
    if (request.source) {
        std::int64_t sent = 0;
        while (sent < total) {
            const std::size_t cap =
                static_cast<std::size_t>(std::min<std::int64_t>(kChunk, total - sent));
            auto got = request.source->read(buffer.data(), cap);
            if (!got) return fail(prefix + got.error().message);
            const std::size_t n = std::min(*got, cap);
            if (n == 0)
                return fail(prefix + "the body ended after " + std::to_string(sent) + " of " +
                            std::to_string(total) + " bytes");
            for (std::size_t off = 0; off < n;) {
                if (!deadline.arm(req.handle)) return timedOut();
                DWORD written = 0;
                if (!WinHttpWriteData(req.handle, buffer.data() + off, static_cast<DWORD>(n - off),
                                      &written))
                    return failCode(GetLastError());
                if (written == 0) return failCode(ERROR_WINHTTP_CONNECTION_ERROR);
                off += written;
            }
            sent += static_cast<std::int64_t>(n);
        }
    }

    if (!deadline.arm(req.handle)) return timedOut();
    if (!WinHttpReceiveResponse(req.handle, nullptr)) return failCode(GetLastError());

    HttpResponse response;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(req.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return failCode(GetLastError());
    response.status = static_cast<int>(status);
    // From here on a failure is one of the body, after the answer's status.
    const auto failBody = [&](Result<HttpResponse> failed) {
        failed.error().status = response.status;
        return failed;
    };

    DWORD bytes = 0;
    WinHttpQueryHeaders(req.handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && bytes > 0) {
        std::wstring raw(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
        if (WinHttpQueryHeaders(req.handle, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                                WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &bytes,
                                WINHTTP_NO_HEADER_INDEX)) {
            raw.resize(bytes / sizeof(wchar_t));
            response.headers = parseRawHeaders(narrow(raw));
        }
    }

    if (equalFolded(request.method, "HEAD")) return response;

    // WinHTTP may report a connection closed early as a normal end, so the
    // declared length is checked here.
    std::int64_t expected = -1;
    if (response.header("Transfer-Encoding").empty()) {
        const std::string length = response.header("Content-Length");
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), value);
        if (!length.empty() && ec == std::errc() && end == length.data() + length.size())
            expected = value;
    }

    std::int64_t received = 0;
    for (;;) {
        if (!deadline.arm(req.handle)) return failBody(timedOut());
        // Asking what has arrived first keeps each read short, so a slow trickle
        // still meets the deadline check above.
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(req.handle, &available)) return failBody(failCode(GetLastError()));
        if (available == 0) break;
        DWORD n = 0;
        if (!WinHttpReadData(req.handle, buffer.data(),
                             static_cast<DWORD>(std::min<std::size_t>(available, kChunk)), &n))
            return failBody(failCode(GetLastError()));
        if (n == 0) break;
        received += n;
        if (!sink) continue;
        auto flow = sink(response.status, std::string_view(buffer.data(), n));
        if (!flow) return failBody(std::unexpected(std::move(flow.error())));
        // Closing the request (on return) drops the connection rather than
        // draining the rest of the body into the pool.
        if (*flow == Flow::stop) {
            response.stopped = true;
            return response;
        }
    }
    if (expected >= 0 && received < expected) return failBody(fail(prefix + "unexpected EOF"));
    return response;
}
