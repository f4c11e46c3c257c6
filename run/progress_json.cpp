#include "run/progress_json.h"

#include <cmath>

namespace {
// Whole rates are written without a fraction, as JSON numbers usually are.
Json number(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return static_cast<std::int64_t>(v);
    return std::isfinite(v) ? Json(v) : Json(0);
}
}  // namespace

Json progressJSON(const Progress& p) {
    return Json{{"state", stateName(p.state)},
                {"done", p.done},
                {"total", p.total},
                {"file", p.file},
                {"speed", number(p.speed)},
                {"error", p.error},
                {"remoteVersion", p.version},
                {"needBytes", p.need},
                {"needFiles", p.needN},
                {"checked", p.checked},
                {"note", p.note},
                {"filesDone", p.filesDone},
                {"filesTotal", p.filesTotal},
                {"diskNeed", p.diskNeed},
                {"diskFree", p.diskFree},
                {"attempt", p.attempt},
                {"attempts", p.attempts},
                {"retryIn", p.retryIn}};
}
