#pragma once
// A ZIP archive held in memory: its central directory, and stored or deflated
// entries read with their CRC-32 checked.
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZipEntry {
    std::string name;  // as stored; either "/" or "\" may separate folders
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeaderOffset = 0;
    // Listed like any other entry, but its content cannot be read.
    bool encrypted = false;
};

class ZipArchive {
public:
    // Reads the central directory; the bytes must outlive the archive.
    static Result<ZipArchive> open(std::string_view bytes);

    // In the order of the central directory.
    const std::vector<ZipEntry>& entries() const { return entries_; }

    // The entry's content, at most `limit` bytes: a longer content is cut there
    // and no more of it is inflated. Content read to its end must match the
    // entry's size and CRC-32, or the read fails.
    Result<std::string> read(const ZipEntry& entry, std::size_t limit) const;

private:
    ZipArchive(std::string_view bytes, std::vector<ZipEntry> entries)
        : bytes_(bytes), entries_(std::move(entries)) {}
    Result<std::string_view> compressedData(const ZipEntry& entry) const;

    std::string_view bytes_;
    std::vector<ZipEntry> entries_;
};
