#pragma once
// Errors are values: the message is the text a player may see.
#include <expected>
#include <string>
#include <utility>

struct Error {
    std::string message;
    // An HTTP exchange that failed after its answer's status arrived (a body
    // cut off or timed out) keeps that status here; 0 for any other failure.
    int status = 0;
    // The volume had no room left for a write (ENOSPC, ERROR_DISK_FULL).
    bool diskFull = false;
};

// A value or the error that stands in its place. Dropping one unread is a
// compile error, so a failure cannot pass unnoticed.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;
};

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

// Prefixes a lower-level error with the Hebrew context text: "<context>: <detail>".
inline std::unexpected<Error> failWith(const std::string& context, const Error& detail) {
    return fail(context + ": " + detail.message);
}

// Gives the value of a Result, or returns its error from the calling function.
// Only as a whole statement (TRY(placeFile(verified));) or as the whole
// initializer of a variable (auto x = TRY(f());): leaving in the middle of a
// larger expression would skip the destructors of its other temporaries.
#define TRY(...)                                                               \
    __extension__({                                                            \
        auto&& tried_ = (__VA_ARGS__);                                         \
        if (!tried_) return std::unexpected<Error>(std::move(tried_).error()); \
        std::move(tried_).value();                                             \
    })
