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
    Reader(std::string_view text, ManifestParts parts)
        : s_(text), keepFiles_(parts == ManifestParts::all) {}
    // Over pieces: `more` appends the next piece to `buffer`, false at the end.
    Reader(std::string& buffer, const std::function<bool(std::string&)>& more)
        : s_(buffer), buffer_(&buffer), more_(&more) {}

    std::optional<Manifest> manifest() {
        Manifest m;
        unsigned seen = 0;
        if (!attempt([&] { return open('{'); })) return std::nullopt;
        bool empty = false;
        if (!attempt([&] { return peekClose('}', empty); })) return std::nullopt;
        if (empty) return m;
        for (bool more = true; more;) {
            std::string_view k;
            if (!attempt([&] { return key(k); })) return std::nullopt;
            // A value is read together with the mark after it: a number cut off by
            // the end of a piece would otherwise pass for a shorter one.
            const auto then = [&](bool read) { return read && separator('}', more); };
            bool ok = false;
            // `k` points into the buffer: compared before anything is read on.
            if (k == "version")
                ok = once(seen, 1) && attempt([&] { return then(text(m.version)); });
            else if (k == "files")
                ok = once(seen, 2) && files(m) && attempt([&] { return separator('}', more); });
            else if (k == "total")
                ok = once(seen, 4) && attempt([&] { return then(integer(m.total)); });
            if (!ok) return std::nullopt;
        }
        return m;
    }

private:
    // Runs a step that reads only the buffer's text; over pieces, a step that
    // runs out of text is run again with the next piece added. A step that
    // fails for any other reason fails again, once the pieces are all read.
    template <class Step>
    bool attempt(Step&& step) {
        for (;;) {
            const std::size_t at = i_;
            const bool wasFailed = failed_;
            if (step()) return true;
            if (!more_) return false;
            buffer_->erase(0, at);  // what is read is no longer needed
            if (!(*more_)(*buffer_)) return false;
            s_ = *buffer_;
            i_ = 0;
            failed_ = wasFailed;
        }
    }

    bool files(Manifest& m) {
        if (!attempt([&] { return open('['); })) return false;
        m.files.emplace();
        if (keepFiles_ && !more_) m.files->reserve(count(s_.substr(i_), "\"sha256\""));
        bool empty = false;
        if (!attempt([&] { return peekClose(']', empty); })) return false;
        if (empty) return true;
        for (bool more = true; more;) {
            EntryText e;
            if (!attempt([&] { return entry(e) && separator(']', more); })) return false;
            if (keepFiles_) m.files->add(e.path, e.size, e.sha256);
        }
        // No shrinking: spare room never written costs no memory, a copy would.
        return true;
    }

    // After an opening mark: whether the closing mark follows at once.
    bool peekClose(char closing, bool& closed) {
        space();
        if (i_ >= s_.size()) return false;
        closed = s_[i_] == closing;
        if (closed) ++i_;
        return true;
    }

    // After a member or an element: "," (more follows) or the closing mark.
    bool separator(char closing, bool& more) {
        space();
        if (i_ >= s_.size() || (s_[i_] != ',' && s_[i_] != closing)) return false;
        more = s_[i_++] == ',';
        return true;
    }

    struct EntryText {
        std::string_view path;
        std::int64_t size = 0;
        std::string_view sha256;
    };

    bool entry(EntryText& e) {
        e = EntryText{};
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
    bool keepFiles_ = true;
    std::string* buffer_ = nullptr;
    const std::function<bool(std::string&)>* more_ = nullptr;
    std::size_t i_ = 0;
    bool failed_ = false;
};
}  // namespace

std::optional<Manifest> readPlainManifest(std::string_view text, ManifestParts parts) {
    return Reader(text, parts).manifest();
}

std::optional<Manifest> readPlainManifestPieces(const std::function<bool(std::string&)>& more) {
    std::string buffer;
    return Reader(buffer, more).manifest();
}
