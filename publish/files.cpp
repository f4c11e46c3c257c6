#include "publish/files.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sha256.h"

#include <memory>
#include <vector>

namespace {
constexpr std::size_t kChunk = 1 << 20;

struct UploadState {
    std::filesystem::path file;
    InputFile in;
    std::int64_t left = 0;
    std::string expected;
    Sha256 hash;
};

Result<std::size_t> readUpload(UploadState& s, char* buffer, std::size_t cap) {
    if (s.left == 0) return std::size_t{0};
    const std::size_t want =
        static_cast<std::size_t>(std::min(s.left, static_cast<std::int64_t>(cap)));
    const std::size_t got = TRY(s.in.read(buffer, want));
    if (got < want) return fail("read " + pathToUtf8(s.file) + ": the file became shorter");
    s.left -= static_cast<std::int64_t>(got);
    if (s.expected.empty()) return got;
    s.hash.update(buffer, got);
    // Held back at the last piece: the server must never receive a whole body
    // that is not what its name says.
    if (s.left > 0) return got;
    const std::string digest = TRY(s.hash.hexDigest());
    if (digest != s.expected)
        return fail("read " + pathToUtf8(s.file) + ": the file changed after it was hashed");
    return got;
}
}  // namespace

Result<HashedFile> hashFile(const std::filesystem::path& file) {
    InputFile in = TRY(InputFile::open(file));
    std::vector<char> buffer(kChunk);
    Sha256 hash;
    HashedFile out;
    for (;;) {
        const std::size_t got = TRY(in.read(buffer.data(), buffer.size()));
        if (got == 0) break;
        hash.update(buffer.data(), got);
        out.size += static_cast<std::int64_t>(got);
    }
    std::string digest = TRY(hash.hexDigest());
    out.sha256 = std::move(digest);
    return out;
}

Result<BodySource> fileBody(const std::filesystem::path& file, std::int64_t size,
                            std::string expectedSha256) {
    InputFile in = TRY(InputFile::open(file));
    auto state = std::make_shared<UploadState>(UploadState{
        .file = file, .in = std::move(in), .left = size, .expected = std::move(expectedSha256)});
    return BodySource{.size = size, .read = [state](char* buffer, std::size_t cap) {
                          return readUpload(*state, buffer, cap);
                      }};
}

Result<std::string> fileStart(const std::filesystem::path& file, std::size_t count) {
    InputFile in = TRY(InputFile::open(file));
    std::string out(count, '\0');
    const std::size_t got = TRY(in.read(out.data(), count));
    out.resize(got);
    return out;
}
