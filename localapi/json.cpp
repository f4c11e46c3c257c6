#include "localapi/json.h"

#include "platform/text.h"

#include <algorithm>
#include <limits>

namespace {

std::unexpected<Error> wrongType(std::string_view name, std::string_view wanted, const Json& got) {
    return cannotUnmarshal(got, "field " + std::string(name) + " of type " + std::string(wanted));
}
}  // namespace

Result<Json> decodeJSON(std::string_view text) {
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
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out.push_back(c);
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
    const Json* m = findMember(object, name);
    if (!m || m->is_null()) return std::string();
    if (!m->is_string()) return wrongType(name, "string", *m);
    return m->get<std::string>();
}

Result<std::int64_t> integerMember(const Json& object, std::string_view name) {
    const Json* m = findMember(object, name);
    if (!m || m->is_null()) return 0;
    if (m->is_number_integer()) {
        if (m->is_number_unsigned() &&
            m->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return wrongType(name, "int64", *m);
        return m->get<std::int64_t>();
    }
    return wrongType(name, "int64", *m);
}

Result<bool> boolMember(const Json& object, std::string_view name) {
    const Json* m = findMember(object, name);
    if (!m || m->is_null()) return false;
    if (!m->is_boolean()) return wrongType(name, "bool", *m);
    return m->get<bool>();
}

std::unexpected<Error> cannotUnmarshal(const Json& got, std::string_view into) {
    return fail("json: cannot unmarshal " + std::string(got.type_name()) + " into " + std::string(into));
}

Result<Json> decodeObject(std::string_view text, std::string_view into) {
    Json value = TRY(decodeJSON(text));
    if (value.is_null()) return Json::object();
    if (!value.is_object()) return cannotUnmarshal(value, into);
    return value;
}
