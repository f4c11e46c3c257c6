#include "install/placement_record.h"

#include "localapi/json.h"

#include <string_view>

namespace {
std::string recordLine(const FileEntry& e) {
    return encodeJSON(Json::array({e.path, e.size, e.sha256}));
}

void addLine(FileList& out, std::string_view line) {
    auto doc = decodeJSON(line);
    if (!doc || !doc->is_array() || doc->size() != 3) return;
    const Json& a = *doc;
    if (!a[0].is_string() || !a[1].is_number_integer() || !a[2].is_string()) return;
    out.add(a[0].get<std::string>(), a[1].get<std::int64_t>(), a[2].get<std::string>());
}
}  // namespace

FileList placementRecord(const std::filesystem::path& installDir) {
    FileList out;
    const auto text = readWholeFile(installDir / kPlacementRecordName);
    if (!text) return out;
    std::string_view rest = *text;
    // Only whole lines: the last one may have been cut by a power cut.
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        addLine(out, rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    return out;
}

Result<void> rewritePlacementRecord(const std::filesystem::path& installDir,
                                    const FileList& entries) {
    const auto file = installDir / kPlacementRecordName;
    if (entries.empty()) return removeFile(file);
    std::string text;
    for (const FileEntry& e : entries) text += recordLine(e);
    return writeFileDurably(file, text, FileAccess::shared);
}

void PlacementLog::add(const std::vector<FileEntry>& placed) {
    if (placed.empty() || broken_) return;
    std::string text;
    for (const FileEntry& e : placed) text += recordLine(e);
    const auto write = [&]() -> Result<void> {
        TRY(flushNames(dir_));
        if (!file_) file_.emplace(TRY(OutputFile::append(dir_ / kPlacementRecordName)));
        TRY(file_->write(text.data(), text.size()));
        return file_->flush();
    };
    // A line cut short by a failed write would join the next one; both are
    // then skipped, so nothing is claimed that is not on the disk.
    if (!write()) broken_ = true;
}
