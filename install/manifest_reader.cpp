#include "install/manifest_reader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace {
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `s`, 0 when there is none.
std::size_t utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < n || b(1) < low || b(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (!continuation(b(i))) return 0;
    return n;
}

class Reader {
public:
    Reader(std::string_view text, const std::function<void(FileEntry&&)>* visit)
        : s_(text), visit_(visit) {}

    std::optional<Manifest> manifest() {
        Manifest m;
        unsigned seen = 0;
        if (!open('{')) return std::nullopt;
        if (close('}')) return m;
        do {
            std::string_view k;
            if (!key(k)) return std::nullopt;
            bool ok = false;
            if (k == "version")
                ok = once(seen, 1) && text(m.version);
            else if (k == "files")
                ok = once(seen, 2) && files(m);
            else if (k == "total")
                ok = once(seen, 4) && integer(m.total);
            if (!ok) return std::nullopt;
        } while (next('}'));
        if (failed_) return std::nullopt;
        return m;
    }

private:
    bool files(Manifest& m) {
        if (!open('[')) return false;
        m.files.emplace();
        if (!visit_) m.files->reserve(count(s_.substr(i_), "\"sha256\""), 0);
        if (close(']')) return true;
        do {
            EntryText e;
            if (!entry(e)) return false;
            if (visit_)
                (*visit_)(FileEntry{std::string(e.path), e.size, std::string(e.sha256)});
            else
                m.files->add(e.path, e.size, e.sha256);
        } while (next(']'));
        m.files->shrink_to_fit();
        return !failed_;
    }

    struct EntryText {
        std::string_view path;
        std::int64_t size = 0;
        std::string_view sha256;
    };

    bool entry(EntryText& e) {
        unsigned seen = 0;
        if (!open('{')) return false;
        if (close('}')) return true;
        do {
            std::string_view k;
            if (!key(k)) return false;
            bool ok = false;
            if (k == "path")
                ok = once(seen, 1) && raw(e.path);
            else if (k == "size")
                ok = once(seen, 2) && integer(e.size);
            else if (k == "sha256")
                ok = once(seen, 4) && raw(e.sha256);
            if (!ok) return false;
        } while (next('}'));
        return !failed_;
    }

    // Every entry of the plain shape names its hash once, and no text in it
    // can hold a quote: the count sizes the list before it is read.
    static std::size_t count(std::string_view s, std::string_view word) {
        const std::boyer_moore_horspool_searcher searcher(word.begin(), word.end());
        std::size_t n = 0;
        for (auto at = s.begin();; ++n) {
            at = std::search(at, s.end(), searcher);
            if (at == s.end()) return n;
            at += static_cast<std::ptrdiff_t>(word.size());
        }
    }

    static bool once(unsigned& seen, unsigned bit) {
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }

    void space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    bool open(char c) {
        space();
        if (i_ >= s_.size() || s_[i_] != c) return false;
        ++i_;
        return true;
    }
    bool close(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // After a member or an element: true on ",", false on the closing mark;
    // anything else fails.
    bool next(char closing) {
        space();
        if (i_ < s_.size() && s_[i_] == ',') {
            ++i_;
            return true;
        }
        if (i_ < s_.size() && s_[i_] == closing) {
            ++i_;
            return false;
        }
        failed_ = true;
        return false;
    }

    bool raw(std::string_view& out) {
        space();
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        const std::size_t start = ++i_;
        // Most texts are plain ASCII up to the closing quote: one look at each byte.
        unsigned char unusual = 0;
        std::size_t end = start;
        for (; end < s_.size() && s_[end] != '"'; ++end) {
            const auto c = static_cast<unsigned char>(s_[end]);
            unusual |= static_cast<unsigned char>((c < 0x20) | (c >= 0x80) | (c == '\\'));
        }
        if (end < s_.size() && !unusual) {
            out = s_.substr(start, end - start);
            i_ = end + 1;
            return true;
        }
        while (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                out = s_.substr(start, i_ - start);
                ++i_;
                return true;
            }
            if (c == '\\' || c < 0x20) return false;
            if (c < 0x80) {
                ++i_;
                continue;
            }
            const std::size_t n = utf8Length(s_.substr(i_));
            if (n == 0) return false;
            i_ += n;
        }
        return false;
    }
    bool key(std::string_view& out) { return raw(out) && open(':'); }
    bool text(std::string& out) {
        std::string_view v;
        if (!raw(v)) return false;
        out.assign(v);
        return true;
    }

    bool integer(std::int64_t& out) {
        space();
        const bool negative = i_ < s_.size() && s_[i_] == '-';
        if (negative) ++i_;
        const std::size_t start = i_;
        std::uint64_t v = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            const unsigned d = static_cast<unsigned>(s_[i_] - '0');
            if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
            v = v * 10 + d;
            ++i_;
        }
        const std::size_t digits = i_ - start;
        if (digits == 0 || (digits > 1 && s_[start] == '0') || (negative && v == 0)) return false;
        // A fraction or an exponent makes another kind of number.
        if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')) return false;
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (v > max + (negative ? 1 : 0)) return false;
        out = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
        return true;
    }

    std::string_view s_;
    const std::function<void(FileEntry&&)>* visit_;
    std::size_t i_ = 0;
    bool failed_ = false;
};
}  // namespace

std::optional<Manifest> readPlainManifest(std::string_view text,
                                          const std::function<void(FileEntry&&)>* visit) {
    return Reader(text, visit).manifest();
}
