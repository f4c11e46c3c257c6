#pragma once
// A scripted game server and a scratch install directory for install tests.
#include "fake_clock.h"
#include "install/installer.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

struct FakeAnswer {
    int status = 200;
    std::string body;
    std::string transportError;  // set: the exchange fails after sending the body (status 0: no
                                 // answer at all)
    std::size_t chunk = 64 * 1024;
    Clock::Duration perChunk{0};  // time that passes while each chunk arrives
    std::vector<HttpHeader> headers;
};

class FakeServer {
public:
    explicit FakeServer(FakeClock& clock) : clock_(clock) {}

    // What one request carried.
    struct Seen {
        std::string method;
        std::vector<HttpHeader> headers;
        std::string body;
    };

    // Answers for a path, used in turn; the last one repeats. A path without a
    // query also answers requests for it with any query.
    void on(const std::string& path, std::deque<FakeAnswer> answers) {
        std::lock_guard g(lock_);
        script_[path] = std::move(answers);
    }
    int requests(const std::string& path) {
        std::lock_guard g(lock_);
        auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }
    std::vector<Seen> seen(const std::string& path) {
        std::lock_guard g(lock_);
        auto it = seen_.find(path);
        return it == seen_.end() ? std::vector<Seen>{} : it->second;
    }
    // Runs before each request is answered, on the task that sent it.
    std::function<void(const std::string& path)> onRequest;

    // Files are fetched from several tasks at once.
    Transport transport() {
        return [this](const HttpRequest& req, const BodySink& sink) -> Result<HttpResponse> {
            const std::string path = req.url.substr(req.url.find('/', 8));
            auto body = requestBody(req);
            if (!body) return std::unexpected(body.error());
            FakeAnswer a;
            {
                std::lock_guard g(lock_);
                ++counts_[path];
                seen_[path].push_back({req.method, req.headers, std::move(*body)});
                auto it = script_.find(path);
                if (it == script_.end()) it = script_.find(path.substr(0, path.find('?')));
                if (it == script_.end() || it->second.empty()) return HttpResponse{.status = 404};
                a = it->second.front();
                if (it->second.size() > 1) it->second.pop_front();
            }
            if (onRequest) onRequest(path);
            HttpResponse res{.status = a.status, .headers = a.headers};
            for (std::size_t off = 0; off < a.body.size(); off += a.chunk) {
                if (a.perChunk.count() > 0) clock_.sleep(a.perChunk);
                auto flow = sink(a.status, std::string_view(a.body).substr(off, a.chunk));
                if (!flow)
                    return std::unexpected(
                        Error{.message = flow.error().message, .status = a.status});
                if (*flow == Flow::stop) {
                    res.stopped = true;
                    return res;
                }
            }
            // As the real clients do, a failure after the status keeps it.
            if (!a.transportError.empty())
                return std::unexpected(Error{.message = a.transportError, .status = a.status});
            return res;
        };
    }

private:
    // An upload is read to its end, as a real server would before answering.
    static Result<std::string> requestBody(const HttpRequest& req) {
        if (!req.source) return req.body;
        std::string out;
        char buffer[4096];
        for (;;) {
            auto got = req.source->read(buffer, sizeof buffer);
            if (!got) return std::unexpected(got.error());
            if (*got == 0) return out;
            out.append(buffer, *got);
        }
    }

    FakeClock& clock_;
    std::mutex lock_;
    std::map<std::string, std::deque<FakeAnswer>> script_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::vector<Seen>> seen_;
};

class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("zavu-install-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& relative, const std::string& content) const {
        const auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& relative) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path_ / relative, ec));
    }

private:
    std::filesystem::path path_;
};

// An installer over the fake server, its clock and a fresh state.
struct InstallRig {
    ScratchDir dir;
    FakeClock clock;
    FakeServer server{clock};
    InstallState state;
    Installer in{.installDir = dir.path(),
                 .serverUrl = "http://game.test",
                 .clock = clock,
                 .state = state,
                 .manifests = server.transport(),
                 .files = server.transport()};
};
