#include "localapi/embedded.h"

#include <cstdint>
#include <vector>

// Laid out by the generated assembly file next to the file contents.
struct EmbeddedRecord {
    const char* name;
    std::uint64_t nameSize;
    const char* data;
    std::uint64_t dataSize;
    std::uint64_t encoding;  // 1: gzip
    std::uint64_t plainSize;
};
extern "C" const EmbeddedRecord zavu_ui_files[];
extern "C" const std::uint64_t zavu_ui_file_count;

std::span<const EmbeddedFile> embeddedFiles() {
    static const std::vector<EmbeddedFile> files = [] {
        std::vector<EmbeddedFile> out;
        for (std::uint64_t i = 0; i < zavu_ui_file_count; ++i) {
            const auto& r = zavu_ui_files[i];
            out.push_back(
                {{r.name, r.nameSize}, {r.data, r.dataSize}, r.encoding == 1, r.plainSize});
        }
        return out;
    }();
    return files;
}
