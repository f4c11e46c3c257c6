#include "publish/files.h"

#include "platform/paths.h"
#include "platform/sha256.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace {
constexpr std::size_t kChunk = 1 << 20;

std::unexpected<Error> fileError(std::string_view op, const std::filesystem::path& file, int code) {
    const std::string reason =
        code ? std::error_code(code, std::generic_category()).message() : std::string("read failed");
    return fail(std::string(op) + " " + pathToUtf8(file) + ": " + reason);
}

// A folder opens as a stream on some systems; it must not read as an empty file.
Result<std::unique_ptr<std::ifstream>> openFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return fileError("open", file, EISDIR);
    errno = 0;
    auto in = std::make_unique<std::ifstream>(file, std::ios::binary);
    if (!*in) return fileError("open", file, errno ? errno : ENOENT);
    return in;
}

// Reads up to cap bytes; fewer only at the end of the file.
Result<std::size_t> readSome(std::ifstream& in, const std::filesystem::path& file, char* buffer,
                             std::size_t cap) {
    errno = 0;
    in.read(buffer, static_cast<std::streamsize>(cap));
    if (in.bad()) return fileError("read", file, errno);
    return static_cast<std::size_t>(in.gcount());
}

struct UploadState {
    std::filesystem::path file;
    std::unique_ptr<std::ifstream> in;
    std::int64_t left = 0;
    std::string expected;
    Sha256 hash;
};

Result<std::size_t> readUpload(UploadState& s, char* buffer, std::size_t cap) {
    if (s.left == 0) return std::size_t{0};
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(s.left, cap));
    auto got = readSome(*s.in, s.file, buffer, want);
    if (!got) return got;
    if (*got < want) return fail("read " + pathToUtf8(s.file) + ": the file became shorter");
    s.left -= static_cast<std::int64_t>(*got);
    if (s.expected.empty()) return got;
    s.hash.update(buffer, *got);
    // Held back at the last piece: the server must never receive a whole body
    // that is not what its name says.
    if (s.left == 0 && s.hash.hexDigest() != s.expected)
        return fail("read " + pathToUtf8(s.file) + ": the file changed after it was hashed");
    return got;
}
}  // namespace

Result<HashedFile> hashFile(const std::filesystem::path& file) {
    auto in = openFile(file);
    if (!in) return std::unexpected(in.error());
    std::vector<char> buffer(kChunk);
    Sha256 hash;
    HashedFile out;
    for (;;) {
        auto got = readSome(**in, file, buffer.data(), buffer.size());
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        hash.update(buffer.data(), *got);
        out.size += static_cast<std::int64_t>(*got);
    }
    out.sha256 = hash.hexDigest();
    return out;
}

Result<BodySource> fileBody(const std::filesystem::path& file, std::int64_t size,
                            std::string expectedSha256) {
    auto in = openFile(file);
    if (!in) return std::unexpected(in.error());
    auto state = std::make_shared<UploadState>();
    state->file = file;
    state->in = std::move(*in);
    state->left = size;
    state->expected = std::move(expectedSha256);
    return BodySource{.size = size, .read = [state](char* buffer, std::size_t cap) {
                          return readUpload(*state, buffer, cap);
                      }};
}

Result<std::string> fileStart(const std::filesystem::path& file, std::size_t count) {
    auto in = openFile(file);
    if (!in) return std::unexpected(in.error());
    std::string out(count, '\0');
    auto got = readSome(**in, file, out.data(), count);
    if (!got) return std::unexpected(got.error());
    out.resize(*got);
    return out;
}
