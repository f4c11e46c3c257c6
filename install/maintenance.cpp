#include "install/maintenance.h"

#include "install/game.h"
#include "install/state_report.h"
#include "localapi/answers.h"
#include "localapi/json.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/task.h"

#include <memory>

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
    const auto mark = in.state.run().markUnlessDownloading();
    if (!mark) return false;
    removeTree(in.installDir);
    (void)createDirectories(in.installDir);
    in.state.run().reset(*mark);
    return true;
}

void apiPlay(InstallContext& ctx, const Request& req, Response& res) {
    // One byte past the limit tells a body that is too long from one that fits.
    const std::string token = playToken(req.readBody(kPlayBodyLimit + 1));
    if (ctx.launcherOutdated()) return errorAnswer(res, 426, "חובה לעדכן את הלאנצ'ר לפני שמשחקים");
    const auto dir = ctx.installer.installDir;
    const auto program = dir / kGameProgram;
    if (!pathExists(program)) return errorAnswer(res, 400, "המשחק לא מותקן");
    GameWatch& games = ctx.installer.state.games();
    // Claimed before the look at other processes, so two clicks start one game.
    if (!games.claim()) return errorAnswer(res, 409, kGameAlreadyRunning);
    if (programInUse(program)) {
        games.release();
        return errorAnswer(res, 409, kGameAlreadyRunning);
    }
    // The game finds the previous file, or none, when this fails.
    (void)writeFileDurably(dir / "config.json", gameConfig(ctx.installer.serverUrl, token),
                           FileAccess::ownerOnly);
    makeExecutable(program);
    auto game = startProcess({.program = program, .workDir = dir});
    if (!game) {
        games.release();
        const std::string message = "לא הצלחתי להפעיל את המשחק: " + game.error().message;
        ctx.installer.state.run().noteFailure(message);
        return errorAnswer(res, 500, message);
    }
    // Waited for on a task of its own, so that it leaves nothing behind when it
    // ends; without one the game is only seen while Game.exe is in use.
    auto waited = std::make_shared<Process>(std::move(*game));
    if (!startDetached([waited, &games] {
            waited->wait();
            games.release();
        })) {
        waited->detach();
        games.release();
    }
    noContent(res);
}

void apiUninstall(InstallContext& ctx, const Request&, Response& res) {
    if (gameRunning(ctx.installer)) return errorAnswer(res, 409, kGameRunning);
    if (!uninstall(ctx.installer)) return errorAnswer(res, 409, "busy");
    writeJSON(res, stateReport(ctx));
}

void apiOpenFolder(InstallContext& ctx, const Request&, Response& res) {
    ctx.openFolder(ctx.installer.installDir);
    noContent(res);
}
