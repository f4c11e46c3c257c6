#include "platform/picker.h"

#include "platform/process.h"

#include <string>
#include <vector>

namespace {
std::vector<ProcessOptions> dialogCommands(PickKind kind) {
    if (kind == PickKind::zipFile)
        return {
            {.program = "zenity",
             .args = {"--file-selection", "--file-filter=Zip (*.zip) | *.zip"},
             .captureStdout = true},
            {.program = "kdialog",
             .args = {"--getopenfilename", ".", "*.zip|Zip (*.zip)"},
             .captureStdout = true},
        };
    return {
        {.program = "zenity",
         .args = {"--file-selection", "--directory",
                  std::string("--title=") + kReleaseFolderPrompt},
         .captureStdout = true},
        {.program = "kdialog",
         .args = {"--getexistingdirectory", ".", "--title", kReleaseFolderPrompt},
         .captureStdout = true},
    };
}
}  // namespace

std::string runPicker(PickKind kind) {
    // The first dialog program that starts is the one shown; a cancel is its
    // answer too, so the next one is tried only when one is not installed.
    for (const ProcessOptions& command : dialogCommands(kind)) {
        auto process = startProcess(command);
        if (!process) continue;
        std::string out = process->readStdout();
        process->wait();
        return out;
    }
    return {};
}
