#include "platform/sha256.h"

#include "platform/win32/wide.h"

#include <bcrypt.h>

#include <algorithm>

namespace {
// One provider for the whole process: opening it is far more expensive than a hash.
BCRYPT_ALG_HANDLE sha256Provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(
                BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            handle = nullptr;
        return handle;
    }();
    return provider;
}
}  // namespace

struct Sha256::Impl {
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Set when CNG refused; hexDigest then fails.
    bool failed = false;

    ~Impl() { reset(); }

    void reset() {
        if (hash) BCryptDestroyHash(hash);
        hash = nullptr;
        failed = false;
    }

    bool ensure() {
        if (failed) return false;
        if (hash) return true;
        const BCRYPT_ALG_HANDLE provider = sha256Provider();
        if (!provider ||
            !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
            hash = nullptr;
            failed = true;
        }
        return !failed;
    }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    if (!impl_->ensure()) return;
    auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        if (!BCRYPT_SUCCESS(BCryptHashData(impl_->hash, const_cast<PUCHAR>(bytes), chunk, 0))) {
            impl_->failed = true;
            return;
        }
        bytes += chunk;
        size -= chunk;
    }
}

Result<std::string> Sha256::hexDigest() {
    if (!impl_) impl_ = std::make_unique<Impl>();
    unsigned char digest[32];
    const bool ok =
        impl_->ensure() && BCRYPT_SUCCESS(BCryptFinishHash(impl_->hash, digest, sizeof digest, 0));
    // A finished CNG hash cannot take more data; the next computation gets a new one.
    impl_->reset();
    if (!ok) return fail("SHA-256 unavailable");
    static const char digits[] = "0123456789abcdef";
    std::string out(64, '0');
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0xf];
    }
    return out;
}

Result<std::string> sha256Hex(std::string_view data) {
    Sha256 hasher;
    hasher.update(data);
    return hasher.hexDigest();
}
