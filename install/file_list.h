#pragma once
// The entries of a release held compactly: a launcher keeps tens of thousands
// of them at once (the recorded release and the one just fetched). Paths sit in
// one block of text, and a hash of 64 lowercase hex digits as its 32 bytes; any
// other hash text is kept as written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FileEntry {
    std::string path;  // relative, "/" between the parts
    std::int64_t size = 0;
    std::string sha256;
};

class FileList {
public:
    FileList() = default;
    FileList(const std::vector<FileEntry>& entries);  // NOLINT: a list is its entries
    FileList(std::initializer_list<FileEntry> entries);

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    void add(std::string_view path, std::int64_t size, std::string_view sha256);
    void push_back(const FileEntry& e) { add(e.path, e.size, e.sha256); }
    // Entry i of `from`, added at the end.
    void addFrom(const FileList& from, std::size_t i);
    void reserve(std::size_t entries) { items_.reserve(entries); }
    void clear();

    std::string_view path(std::size_t i) const;
    std::int64_t fileSize(std::size_t i) const { return items_[i].size; }
    std::string sha256(std::size_t i) const;
    // The entry's hash is exactly this text.
    bool hashIs(std::size_t i, std::string_view sha256) const;
    // Entry i here and entry j of `other` have the same hash text.
    bool sameHash(std::size_t i, const FileList& other, std::size_t j) const;

    FileEntry operator[](std::size_t i) const;
    FileEntry at(std::size_t i) const;
    FileEntry front() const { return at(0); }

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FileEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = FileEntry;

        iterator() = default;
        iterator(const FileList* list, std::size_t i) : list_(list), i_(i) {}
        FileEntry operator*() const { return (*list_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const iterator& other) const { return i_ == other.i_; }

    private:
        const FileList* list_ = nullptr;
        std::size_t i_ = 0;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, items_.size()}; }

private:
    // 48 bytes an entry besides its path.
    static constexpr std::uint32_t kHashAsText = 0x80000000;
    struct Item {
        std::uint32_t offset;      // the path in text_, then a hash kept as text
        std::uint32_t pathLength;  // kHashAsText set: the hash follows the path
        std::int64_t size;
        std::array<std::uint8_t, 32> packed;  // the hash, or the length of its text
    };
    std::string_view pathOf(const Item& item) const;
    // The hash kept as text; none when it is packed.
    std::optional<std::string_view> hashText(const Item& item) const;
    std::string text_;
    std::vector<Item> items_;
};
