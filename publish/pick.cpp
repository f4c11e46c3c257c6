#include "publish/pick.h"

#include "localapi/answers.h"
#include "platform/picker.h"
#include "platform/text.h"
#include "publish/requests.h"

namespace {
constexpr std::size_t kBodyLimit = 1024;
}

std::string trimmedPath(std::string_view output) {
    // Some PowerShell versions start UTF-8 output with a byte-order mark.
    if (output.starts_with("\xEF\xBB\xBF")) output.remove_prefix(3);
    return std::string(trimmed(output, " \t\r\n\v\f"));
}

void apiPick(const Request& req, Response& res) {
    const PickKind kind = decodePickKind(req.readBody(kBodyLimit));
    writeJSON(res, Json{{"path", trimmedPath(runPicker(kind))}});
}
