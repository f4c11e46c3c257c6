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
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(s.left, cap));
    auto got = s.in.read(buffer, want);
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
    auto in = InputFile::open(file);
    if (!in) return std::unexpected(in.error());
    std::vector<char> buffer(kChunk);
    Sha256 hash;
    HashedFile out;
    for (;;) {
        auto got = in->read(buffer.data(), buffer.size());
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
    auto in = InputFile::open(file);
    if (!in) return std::unexpected(in.error());
    auto state = std::make_shared<UploadState>(
        UploadState{.file = file, .in = std::move(*in), .left = size, .expected = std::move(expectedSha256)});
    return BodySource{.size = size, .read = [state](char* buffer, std::size_t cap) {
                          return readUpload(*state, buffer, cap);
                      }};
}

Result<std::string> fileStart(const std::filesystem::path& file, std::size_t count) {
    auto in = InputFile::open(file);
    if (!in) return std::unexpected(in.error());
    std::string out(count, '\0');
    auto got = in->read(out.data(), count);
    if (!got) return std::unexpected(got.error());
    out.resize(*got);
    return out;
}
