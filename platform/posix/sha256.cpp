#include "platform/sha256.h"

#include <openssl/evp.h>

struct Sha256::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Set when OpenSSL refused; hexDigest then fails.
    bool failed = !ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1;
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    if (!impl_->failed && EVP_DigestUpdate(impl_->ctx, data, size) != 1) impl_->failed = true;
}

Result<std::string> Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    const bool ok =
        !impl_->failed && EVP_DigestFinal_ex(impl_->ctx, digest, &len) == 1 && len == 32;
    impl_->failed = !impl_->ctx || EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1;
    if (!ok) return fail("SHA-256 unavailable");
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

Result<std::string> sha256Hex(std::string_view data) {
    Sha256 h;
    h.update(data);
    return h.hexDigest();
}
