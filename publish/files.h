#pragma once
// Reading release files as streams, so that no file is ever held whole in memory.
#include "platform/error.h"
#include "platform/http_client.h"

#include <cstdint>
#include <filesystem>
#include <string>

struct HashedFile {
    std::int64_t size = 0;
    std::string sha256;
};

Result<HashedFile> hashFile(const std::filesystem::path& file);

// An upload body read from the file as it is sent. It fails, so that the
// upload is cut off before its end, when the file no longer has the size or,
// with expectedSha256 set, the content it had when it was hashed.
Result<BodySource> fileBody(const std::filesystem::path& file, std::int64_t size,
                            std::string expectedSha256 = {});

// The first bytes of the file, at most `count`.
Result<std::string> fileStart(const std::filesystem::path& file, std::size_t count);
