#pragma once
// Whether the game runs from the install directory, so that nothing replaces
// or removes its files under it.
#include "install/installer.h"

inline constexpr const char* kGameRunning = "המשחק פועל – סגור אותו כדי לעדכן";
inline constexpr const char* kGameAlreadyRunning = "המשחק כבר פועל";

// The game the launcher started still runs, or some process runs (or holds)
// the install directory's Game.exe. Updates, repairs and the uninstall refuse then.
bool gameRunning(const Installer& in);
