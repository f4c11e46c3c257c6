#pragma once
// Builds ZIP archives byte by byte, so tests can make the odd ones real tools never write.
#include "deflate.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct ZipSpec {
    std::string name;
    std::string content;
    bool deflate = true;
    // Sizes and CRC after the data instead of in the local header.
    bool descriptor = false;
    // Written into the directory in place of the true CRC.
    bool wrongCrc = false;
    // Deflated data written as it is, claiming this uncompressed size (for bombs).
    std::string rawDeflate;
    std::uint32_t claimedSize = 0;
    // Marked as encrypted in both headers; the data stays plain.
    bool encrypted = false;
};

inline std::string deflateRaw(const std::string& data) {
    return deflateWith(data, -MAX_WBITS);
}

// Deflated zeros of about `gib` GiB: one fully flushed block of 64 MiB, repeated,
// costs some 64 KiB per copy.
inline std::string zeroBomb(int gib) {
    const std::string zeros(64u << 20, '\0');
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string block(deflateBound(&zs, zeros.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    zs.avail_in = static_cast<uInt>(zeros.size());
    zs.next_out = reinterpret_cast<Bytef*>(block.data());
    zs.avail_out = static_cast<uInt>(block.size());
    deflate(&zs, Z_FULL_FLUSH);
    block.resize(zs.total_out);
    deflateEnd(&zs);
    std::string out;
    for (int i = 0; i < gib * 16; ++i) out += block;
    out += std::string("\x03\x00", 2);  // an empty final block
    return out;
}

inline void put(std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline std::string buildZip(const std::vector<ZipSpec>& specs) {
    std::string out;
    std::string central;
    for (const auto& s : specs) {
        const bool raw = !s.rawDeflate.empty();
        const std::string data = raw ? s.rawDeflate : s.deflate ? deflateRaw(s.content) : s.content;
        const std::uint64_t size = raw ? s.claimedSize : s.content.size();
        std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.content.data()),
                                             static_cast<uInt>(s.content.size())));
        if (s.wrongCrc) crc ^= 0x1;
        const std::uint16_t flags = (s.descriptor ? 0x0008 : 0) | (s.encrypted ? 0x0001 : 0);
        const std::uint16_t method = s.deflate || raw ? 8 : 0;
        const std::size_t offset = out.size();
        put(out, 0x04034b50, 4);
        put(out, 20, 2);
        put(out, flags, 2);
        put(out, method, 2);
        put(out, 0, 4);  // time and date
        put(out, s.descriptor ? 0 : crc, 4);
        put(out, s.descriptor ? 0 : data.size(), 4);
        put(out, s.descriptor ? 0 : size, 4);
        put(out, s.name.size(), 2);
        put(out, 0, 2);
        out += s.name;
        out += data;
        if (s.descriptor) {
            put(out, 0x08074b50, 4);
            put(out, crc, 4);
            put(out, data.size(), 4);
            put(out, size, 4);
        }
        put(central, 0x02014b50, 4);
        put(central, 20, 2);
        put(central, 20, 2);
        put(central, flags, 2);
        put(central, method, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, data.size(), 4);
        put(central, size, 4);
        put(central, s.name.size(), 2);
        put(central, 0, 2);  // extra
        put(central, 0, 2);  // comment
        put(central, 0, 2);  // disk
        put(central, 0, 2);  // internal attributes
        put(central, 0, 4);  // external attributes
        put(central, offset, 4);
        central += s.name;
    }
    const std::size_t centralOffset = out.size();
    out += central;
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, specs.size(), 2);
    put(out, specs.size(), 2);
    put(out, central.size(), 4);
    put(out, centralOffset, 4);
    put(out, 0, 2);
    return out;
}
