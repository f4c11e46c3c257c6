#pragma once
#include <string>
#include <string_view>

// Shows a blocking error message to the user ("ZAVU" caption, error icon, OK button).
void showFatal(const std::string& message);

// Writes text to standard output and flushes it, also from a GUI-subsystem program.
void writeStdout(std::string_view text);
