#include "publish/pick.h"

#include "localapi/answers.h"
#include "platform/picker.h"
#include "publish/requests.h"

namespace {
constexpr std::size_t kBodyLimit = 1024;
}

std::string trimmedPath(std::string_view output) {
    // Some PowerShell versions start UTF-8 output with a byte-order mark.
    if (output.starts_with("\xEF\xBB\xBF")) output.remove_prefix(3);
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = output.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = output.find_last_not_of(space);
    return std::string(output.substr(first, last - first + 1));
}

void apiPick(const Request& req, Response& res) {
    const PickKind kind = decodePickKind(req.readBody(kBodyLimit));
    writeJSON(res, Json{{"path", trimmedPath(runPicker(kind))}});
}
