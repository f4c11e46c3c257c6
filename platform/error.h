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
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

// Prefixes a lower-level error with the Hebrew context text: "<context>: <detail>".
inline std::unexpected<Error> failWith(const std::string& context, const Error& detail) {
    return fail(context + ": " + detail.message);
}
