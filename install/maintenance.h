#pragma once
// Starting the game and looking after the installation.
#include "install/installer.h"
#include "localapi/http.h"

#include <cstddef>
#include <string>

inline constexpr std::size_t kPlayBodyLimit = 8 * 1024;
inline constexpr const char* kGameProgram = "Game.exe";

// The game's config.json: the server address and the session token, compact.
std::string gameConfig(const std::string& serverUrl, const std::string& token);

// The token of a /api/play body; empty when the body is unreadable, too long or has none.
std::string playToken(const std::string& body);

// An uninstall's work: false (and nothing changed) while a download runs.
bool uninstall(Installer& in);

void apiPlay(InstallContext& ctx, const Request& req, Response& res);
void apiUninstall(InstallContext& ctx, const Request& req, Response& res);
void apiOpenFolder(InstallContext& ctx, const Request& req, Response& res);
