#include "platform/picker.h"

#include "platform/process.h"

#include <string>

namespace {
// One command line each. The output encoding is switched only after OK, so a
// cancel writes nothing at all.
std::string script(PickKind kind) {
    const std::string show =
        "if ($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { "
        "[Console]::OutputEncoding = [Text.Encoding]::UTF8; ";
    if (kind == PickKind::zipFile)
        return "Add-Type -AssemblyName System.Windows.Forms; "
               "$d = New-Object System.Windows.Forms.OpenFileDialog; "
               "$d.Filter = 'Zip (*.zip)|*.zip'; " +
               show + "Write-Output $d.FileName }";
    return "Add-Type -AssemblyName System.Windows.Forms; "
           "$d = New-Object System.Windows.Forms.FolderBrowserDialog; "
           "$d.Description = '" +
           std::string(kReleaseFolderPrompt) + "'; " + show + "Write-Output $d.SelectedPath }";
}
}  // namespace

std::string runPicker(PickKind kind) {
    auto process = startProcess({.program = "powershell",
                                 .args = {"-NoProfile", "-STA", "-Command", script(kind)},
                                 .hideWindow = true,
                                 .captureStdout = true});
    if (!process) return {};
    std::string out = process->readStdout();
    process->wait();
    return out;
}
