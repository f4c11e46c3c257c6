#include "localapi/json.h"

#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

std::unexpected<Error> wrongType(std::string_view name, std::string_view wanted, const Json& got) {
    return cannotUnmarshal(got, "field " + std::string(name) + " of type " + std::string(wanted));
}
bool isNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t lead = i;
    const std::size_t whole = digits();
    if (whole == 0 || (whole > 1 && t[lead] == '0')) return false;
    if (i < t.size() && t[i] == '.' && (++i, digits() == 0)) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

// The reader refuses numbers beyond the double range, though they are valid
// JSON; each becomes a finite stand-in, still a number that no integer or text
// member accepts. Strings are copied as they are.
std::string withFiniteNumbers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out.push_back(c);
            if (c == '\\' && i + 1 < text.size())
                out.push_back(text[++i]);
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') inString = true;
        if (!(c == '-' || (c >= '0' && c <= '9'))) {
            out.push_back(c);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isNumberByte(text[end])) ++end;
        const std::string token(text.substr(i, end - i));
        const bool huge = isJsonNumber(token) && std::isinf(std::strtod(token.c_str(), nullptr));
        out += huge ? (token.front() == '-' ? "-1.0e308" : "1.0e308") : token;
        i = end - 1;
    }
    return out;
}

// The member named `name`, exact name first. Every member whose name matches
// without regard to case must pass `fits` (or be null), or the object is
// unreadable, whichever of them would be taken.
template <class Fits>
Result<const Json*> typedMember(const Json& object, std::string_view name, std::string_view wanted,
                                Fits fits) {
    if (!object.is_object()) return nullptr;
    const Json* folded = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!equalFolded(it.key(), name)) continue;
        if (!it->is_null() && !fits(*it)) return wrongType(name, wanted, *it);
        if (!folded) folded = &*it;
    }
    if (auto it = object.find(std::string(name)); it != object.end()) return &*it;
    return folded;
}
}  // namespace

Result<Json> decodeJSON(std::string_view original) {
    const std::string finite = withFiniteNumbers(original);
    const std::string_view text = finite;
    Json result;
    nlohmann::detail::json_sax_dom_parser<Json> sax(result, false);
    try {
        // Not strict: parsing stops after the first complete value.
        const bool ok = Json::sax_parse(text.begin(), text.end(), &sax,
                                        nlohmann::detail::input_format_t::json, false);
        if (!ok || sax.is_errored()) return fail("invalid JSON");
    } catch (const Json::exception& e) {
        return fail(e.what());
    }
    return result;
}

std::string encodeJSON(const Json& value) {
    const std::string raw = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(raw.size() + 16);
    // These three bytes occur only inside strings, so escaping them is safe here.
    for (char c : raw) {
        switch (c) {
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            default:
                out.push_back(c);
        }
    }
    out.push_back('\n');
    return out;
}

const Json* findMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    if (auto it = object.find(std::string(name)); it != object.end()) return &*it;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (equalFolded(it.key(), name)) return &*it;
    return nullptr;
}

Result<std::string> textMember(const Json& object, std::string_view name) {
    auto m = typedMember(object, name, "string", [](const Json& v) { return v.is_string(); });
    if (!m) return std::unexpected(m.error());
    if (!*m || (*m)->is_null()) return std::string();
    return (*m)->get<std::string>();
}

static bool fitsInt64(const Json& v) {
    return v.is_number_integer() &&
           !(v.is_number_unsigned() &&
             v.get<std::uint64_t>() >
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

Result<std::int64_t> integerMember(const Json& object, std::string_view name) {
    auto m = typedMember(object, name, "int64", fitsInt64);
    if (!m) return std::unexpected(m.error());
    if (!*m || (*m)->is_null()) return 0;
    return (*m)->get<std::int64_t>();
}

Result<bool> boolMember(const Json& object, std::string_view name) {
    auto m = typedMember(object, name, "bool", [](const Json& v) { return v.is_boolean(); });
    if (!m) return std::unexpected(m.error());
    if (!*m || (*m)->is_null()) return false;
    return (*m)->get<bool>();
}

std::unexpected<Error> cannotUnmarshal(const Json& got, std::string_view into) {
    return fail("json: cannot unmarshal " + std::string(got.type_name()) + " into " +
                std::string(into));
}

Result<Json> decodeObject(std::string_view text, std::string_view into) {
    Json value = TRY(decodeJSON(text));
    if (value.is_null()) return Json::object();
    if (!value.is_object()) return cannotUnmarshal(value, into);
    return value;
}
