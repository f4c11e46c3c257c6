#pragma once
// The system's own dialogs for choosing a launcher package or a release folder.
#include <string>

enum class PickKind { zipFile, folder };

// Shows the dialog and waits, without a time-out, until it is closed. Returns
// what the dialog program wrote, as UTF-8; empty when nothing was chosen or no
// dialog could be shown.
std::string runPicker(PickKind kind);

// The folder dialog's description.
inline constexpr const char* kReleaseFolderPrompt = "בחר את תיקיית release (Game.exe + web)";
