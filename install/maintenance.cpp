#include "install/maintenance.h"

#include "host/answers.h"
#include "host/json.h"
#include "host/window.h"
#include "install/state_report.h"
#include "platform/files.h"
#include "platform/process.h"
#include "selfupdate/outdated.h"

#include <system_error>
#include <thread>

std::string gameConfig(const std::string& serverUrl, const std::string& token) {
    std::string text = encodeJSON(Json{{"server", serverUrl}, {"token", token}});
    text.pop_back();  // the file holds the document alone
    return text;
}

std::string playToken(const std::string& body) {
    if (body.size() > kPlayBodyLimit) return {};
    auto doc = decodeObject(body);
    if (!doc) return {};
    auto token = textMember(*doc, "token");
    return token ? *token : std::string();
}

bool uninstall(Installer& in) {
    const auto [downloading, mark] = in.state.updateMarked(
        [](Progress& p, std::optional<Manifest>&) { return p.state == state::downloading; });
    if (downloading) return false;
    removeTree(in.installDir);
    (void)createDirectories(in.installDir);
    in.state.updateSince(mark, [](Progress& p, std::optional<Manifest>&) { p = Progress{}; });
    return true;
}

void apiPlay(App& app, const Request& req, Response& res) {
    // One byte past the limit tells a body that is too long from one that fits.
    const std::string token = playToken(req.readBody(kPlayBodyLimit + 1));
    if (launcherOutdated(app))
        return errorAnswer(res, 426, "חובה לעדכן את הלאנצ'ר לפני שמשחקים");
    const auto dir = app.config.installDir;
    const auto program = dir / kGameProgram;
    std::error_code ec;
    if (!std::filesystem::exists(program, ec)) return errorAnswer(res, 400, "המשחק לא מותקן");
    // The game finds the previous file, or none, when this fails.
    (void)writeFileDurably(dir / "config.json", gameConfig(app.config.serverUrl, token),
                           FileAccess::ownerOnly);
    makeExecutable(program);
    auto game = startProcess({.program = program, .workDir = dir});
    if (!game)
        return errorAnswer(res, 500, "לא הצלחתי להפעיל את המשחק: " + game.error().message);
    std::thread([game = std::move(*game)]() mutable { game.wait(); }).detach();
    noContent(res);
}

void apiUninstall(App& app, const Request&, Response& res) {
    auto in = installerFor(app);
    if (!uninstall(in)) return errorAnswer(res, 409, "busy");
    writeJSON(res, stateReport(app));
}

void apiOpenFolder(App& app, const Request&, Response& res) {
    openPath(app.config.installDir);
    noContent(res);
}
