#pragma once
// The local API's JSON rules in one place: one decoder for request and
// document reading, one writer for every JSON answer.
#include "platform/error.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// Decodes the first JSON value of `text`; whatever follows it is ignored.
Result<Json> decodeJSON(std::string_view text);

// Writes one JSON document: "<", ">" and "&" as Unicode escapes, invalid
// UTF-8 replaced, followed by a line feed.
std::string encodeJSON(const Json& value);

// Readers for members of a decoded object. A member is found by its exact
// name first, else by a name equal without regard to case. A missing member
// (or null) gives the empty value; a member of the wrong type is an error.
Result<std::string> textMember(const Json& object, std::string_view name);
Result<std::int64_t> integerMember(const Json& object, std::string_view name);
Result<bool> boolMember(const Json& object, std::string_view name);
// The member itself, or nullptr when missing.
const Json* findMember(const Json& object, std::string_view name);

// Decodes the first value of `text` as an object; null reads as an empty object.
// Any other value is the error of cannotUnmarshal(value, into).
Result<Json> decodeObject(std::string_view text, std::string_view into = "object");

// The one text for a value of the wrong type:
// "json: cannot unmarshal <type of got> into <into>".
std::unexpected<Error> cannotUnmarshal(const Json& got, std::string_view into);
