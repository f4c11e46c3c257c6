#include "platform/zip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kEncryptedFlag = 0x0001;

std::unexpected<Error> badArchive() {
    return fail("zip: not a valid zip file");
}

// Only the entry being read is refused; the others may be anything.
std::unexpected<Error> encryptedEntry() {
    return fail("zip: encrypted entries are not supported");
}

// Little-endian fields at an offset the caller has checked.
std::uint64_t le(std::string_view b, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(le(b, at, 2));
}
std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(le(b, at, 4));
}
std::uint64_t le64(std::string_view b, std::size_t at) {
    return le(b, at, 8);
}

bool fits(std::string_view b, std::uint64_t at, std::uint64_t size) {
    return at <= b.size() && size <= b.size() - at;
}

struct Directory {
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The end record sits in the last 22 bytes plus a comment of up to 65,535 bytes.
std::optional<std::size_t> findEnd(std::string_view b) {
    if (b.size() < kEndSize) return std::nullopt;
    const std::size_t lowest =
        b.size() - kEndSize - std::min<std::size_t>(b.size() - kEndSize, 65535);
    for (std::size_t at = b.size() - kEndSize + 1; at-- > lowest;) {
        if (le32(b, at) == kEndSignature && at + kEndSize + le16(b, at + 20) == b.size()) return at;
    }
    return std::nullopt;
}

Result<Directory> readDirectory(std::string_view b) {
    const auto end = findEnd(b);
    if (!end) return badArchive();
    Directory d{
        .count = le16(b, *end + 10), .offset = le32(b, *end + 16), .size = le32(b, *end + 12)};
    const bool wide = d.count == 0xFFFF || d.offset == 0xFFFFFFFF || d.size == 0xFFFFFFFF;
    if (wide && *end >= 20 && le32(b, *end - 20) == kEnd64LocatorSignature) {
        const std::uint64_t at = le64(b, *end - 12);
        if (!fits(b, at, 56) || le32(b, at) != kEnd64Signature) return badArchive();
        d = {.count = le64(b, at + 32), .offset = le64(b, at + 48), .size = le64(b, at + 40)};
    }
    if (!fits(b, d.offset, d.size)) return badArchive();
    return d;
}

// Sizes and offset that did not fit in 32 bits live in the zip64 extra field.
void applyZip64(std::string_view extra, ZipEntry& e) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = le16(extra, at);
        const std::size_t len = le16(extra, at + 2);
        if (at + 4 + len > extra.size()) return;
        if (id == kZip64ExtraId) {
            std::size_t p = at + 4;
            for (std::uint64_t* field : {&e.size, &e.compressedSize, &e.localHeaderOffset}) {
                if (*field != 0xFFFFFFFF) continue;
                if (p + 8 > at + 4 + len) return;
                *field = le64(extra, p);
                p += 8;
            }
            return;
        }
        at += 4 + len;
    }
}

Result<ZipEntry> readCentral(std::string_view b, std::size_t& at, std::size_t end) {
    if (at + kCentralSize > end || le32(b, at) != kCentralSignature) return badArchive();
    const std::size_t nameLen = le16(b, at + 28);
    const std::size_t extraLen = le16(b, at + 30);
    const std::size_t commentLen = le16(b, at + 32);
    const std::size_t total = kCentralSize + nameLen + extraLen + commentLen;
    if (at + total > end) return badArchive();
    ZipEntry e{
        .name = std::string(b.substr(at + kCentralSize, nameLen)),
        .method = le16(b, at + 10),
        .crc32 = le32(b, at + 16),
        .compressedSize = le32(b, at + 20),
        .size = le32(b, at + 24),
        .localHeaderOffset = le32(b, at + 42),
        .encrypted = (le16(b, at + 8) & kEncryptedFlag) != 0,
    };
    applyZip64(b.substr(at + kCentralSize + nameLen, extraLen), e);
    at += total;
    return e;
}

std::uint32_t crcOf(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// Inflates into at most limit + 1 bytes, so that a cut content shows itself
// without inflating any further.
Result<std::string> inflateBounded(std::string_view in, std::size_t bound, std::size_t sizeHint,
                                   bool& ended) {
    if (in.size() > std::numeric_limits<uInt>::max()) return fail("zip: entry too large");
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return fail("zip: inflate failed");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    // The declared size is only a hint: a bomb may claim anything.
    out.reserve(std::min({sizeHint, bound, std::size_t{64} << 20}));
    ended = false;
    int rc = Z_OK;
    while (out.size() < bound) {
        const std::size_t chunk = std::min<std::size_t>(bound - out.size(), 1 << 20);
        const std::size_t before = out.size();
        out.resize(before + chunk);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        zs.avail_out = static_cast<uInt>(chunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(before + chunk - zs.avail_out);
        if (rc == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    }
    const std::string message = zs.msg ? zs.msg : "";
    inflateEnd(&zs);
    if (!ended && out.size() < bound) {
        if (rc == Z_BUF_ERROR || rc == Z_OK) return fail("zip: unexpected end of compressed data");
        return fail("zip: corrupt compressed data" + (message.empty() ? "" : ": " + message));
    }
    return out;
}
}  // namespace

Result<ZipArchive> ZipArchive::open(std::string_view bytes) {
    const auto dir = TRY(readDirectory(bytes));
    std::vector<ZipEntry> entries;
    std::size_t at = dir.offset;
    const std::size_t end = dir.offset + dir.size;
    // Each central record is at least 46 bytes, so the count cannot ask for more than fits.
    if (dir.count > dir.size / kCentralSize) return badArchive();
    entries.reserve(dir.count);
    for (std::uint64_t i = 0; i < dir.count; ++i) {
        ZipEntry e = TRY(readCentral(bytes, at, end));
        entries.push_back(std::move(e));
    }
    return ZipArchive(bytes, std::move(entries));
}

Result<std::string_view> ZipArchive::compressedData(const ZipEntry& e) const {
    const std::string_view b = bytes_;
    if (!fits(b, e.localHeaderOffset, kLocalSize) ||
        le32(b, e.localHeaderOffset) != kLocalSignature)
        return badArchive();
    // The local header may say so even where the directory does not.
    if (le16(b, e.localHeaderOffset + 6) & kEncryptedFlag) return encryptedEntry();
    const std::uint64_t start = e.localHeaderOffset + kLocalSize +
                                le16(b, e.localHeaderOffset + 26) +
                                le16(b, e.localHeaderOffset + 28);
    if (!fits(b, start, e.compressedSize)) return badArchive();
    return b.substr(start, e.compressedSize);
}

Result<std::string> ZipArchive::read(const ZipEntry& e, std::size_t limit) const {
    if (e.encrypted) return encryptedEntry();
    if (e.method != kStored && e.method != kDeflated)
        return fail("zip: unsupported compression method " + std::to_string(e.method));
    const std::string_view data = TRY(compressedData(e));
    const std::size_t bound = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    std::string out;
    bool ended = true;
    if (e.method == kStored) {
        out.assign(data.substr(0, bound));
        ended = out.size() == data.size();
    } else {
        auto inflated = inflateBounded(data, bound, e.size, ended);
        if (!inflated) return inflated;
        out = std::move(*inflated);
    }
    if (out.size() > limit) {
        out.resize(limit);
        return out;
    }
    if (!ended || out.size() != e.size) return fail("zip: entry size does not match the directory");
    if (crcOf(out) != e.crc32) return fail("zip: checksum error");
    return out;
}
