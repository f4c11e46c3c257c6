// Archives as a self-update package arrives: any bytes, read entry by entry.
#include "platform/zip.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto archive = ZipArchive::open(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!archive) return 0;
    for (const auto& entry : archive->entries()) (void)archive->read(entry, 1 << 20);
    return 0;
}
