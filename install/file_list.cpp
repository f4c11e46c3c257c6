#include "install/file_list.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
constexpr char kDigits[] = "0123456789abcdef";

// The value of each lowercase hex digit, -1 for every other byte: a table,
// because the digits of a hash are random and would defeat branch prediction.
constexpr std::array<std::int16_t, 256> kValues = [] {
    std::array<std::int16_t, 256> v{};
    v.fill(-1);
    for (int c = '0'; c <= '9'; ++c) v[c] = static_cast<std::int16_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) v[c] = static_cast<std::int16_t>(c - 'a' + 10);
    return v;
}();

// 64 lowercase hex digits as their bytes; false for any other text.
bool pack(std::string_view hex, std::array<std::uint8_t, 32>& out) {
    if (hex.size() != 64) return false;
    int bad = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const int high = kValues[static_cast<unsigned char>(hex[2 * i])];
        const int low = kValues[static_cast<unsigned char>(hex[2 * i + 1])];
        bad |= high | low;
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bad >= 0;
}

void unpack(const std::array<std::uint8_t, 32>& bytes, char* out) {
    for (std::size_t i = 0; i < 32; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
}
}  // namespace

FileList::FileList(const std::vector<FileEntry>& entries) {
    items_.reserve(entries.size());
    for (const FileEntry& e : entries) push_back(e);
}

FileList::FileList(std::initializer_list<FileEntry> entries) {
    items_.reserve(entries.size());
    for (const FileEntry& e : entries) push_back(e);
}

static_assert(sizeof(std::array<std::uint8_t, 32>) + 16 == 48);

void FileList::add(std::string_view path, std::int64_t size, std::string_view sha256) {
    if (text_.size() + path.size() + sha256.size() >= kHashAsText || path.size() >= kHashAsText)
        throw std::length_error("FileList: paths too long");
    Item item{.offset = static_cast<std::uint32_t>(text_.size()),
              .pathLength = static_cast<std::uint32_t>(path.size()),
              .size = size,
              .packed = {}};
    text_.append(path);
    if (!pack(sha256, item.packed)) {
        item.pathLength |= kHashAsText;
        const auto length = static_cast<std::uint32_t>(sha256.size());
        std::memcpy(item.packed.data(), &length, sizeof length);
        text_.append(sha256);
    }
    items_.push_back(item);
}

void FileList::addFrom(const FileList& from, std::size_t i) {
    const Item& item = from.items_[i];
    if (const auto hash = from.hashText(item)) {
        add(from.pathOf(item), item.size, *hash);
        return;
    }
    const std::string_view path = from.pathOf(item);
    add(path, item.size, std::string_view());
    Item& added = items_.back();
    added.pathLength = static_cast<std::uint32_t>(path.size());  // the hash is packed
    added.packed = item.packed;
}

void FileList::clear() {
    items_.clear();
    text_.clear();
}

std::string_view FileList::pathOf(const Item& item) const {
    return std::string_view(text_).substr(item.offset, item.pathLength & ~kHashAsText);
}

std::optional<std::string_view> FileList::hashText(const Item& item) const {
    if (!(item.pathLength & kHashAsText)) return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, item.packed.data(), sizeof length);
    return std::string_view(text_).substr(item.offset + (item.pathLength & ~kHashAsText), length);
}

std::string_view FileList::path(std::size_t i) const {
    return pathOf(items_[i]);
}

std::string FileList::sha256(std::size_t i) const {
    const Item& item = items_[i];
    if (const auto text = hashText(item)) return std::string(*text);
    std::string hex(64, '\0');
    unpack(item.packed, hex.data());
    return hex;
}

bool FileList::hashIs(std::size_t i, std::string_view sha256) const {
    const Item& item = items_[i];
    if (const auto text = hashText(item)) return *text == sha256;
    if (sha256.size() != 64) return false;
    char hex[64];
    unpack(item.packed, hex);
    return std::memcmp(hex, sha256.data(), 64) == 0;
}

bool FileList::sameHash(std::size_t i, const FileList& other, std::size_t j) const {
    const auto a = hashText(items_[i]);
    const auto b = other.hashText(other.items_[j]);
    // A packed hash is one that no text kept as text can equal.
    if (!a && !b) return items_[i].packed == other.items_[j].packed;
    return a && b && *a == *b;
}

FileEntry FileList::operator[](std::size_t i) const {
    return FileEntry{std::string(path(i)), items_[i].size, sha256(i)};
}

FileEntry FileList::at(std::size_t i) const {
    if (i >= items_.size()) throw std::out_of_range("FileList::at");
    return (*this)[i];
}
