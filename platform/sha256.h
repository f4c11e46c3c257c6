#pragma once
#include "platform/error.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Streaming SHA-256; the digest is written as 64 lower-case hexadecimal digits.
// A system that cannot hash gives an error instead of a digest, so a broken
// hasher can only reject content, never pass it.
class Sha256 {
public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(const void* data, std::size_t size);
    void update(std::string_view data) { update(data.data(), data.size()); }
    // Ends the computation; the object is ready for a new one afterwards.
    Result<std::string> hexDigest();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

Result<std::string> sha256Hex(std::string_view data);
