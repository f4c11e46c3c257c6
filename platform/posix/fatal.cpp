#include "platform/fatal.h"

#include "platform/env.h"
#include "platform/process.h"

#include <unistd.h>
#include <cstdio>

void showFatal(const std::string& message) {
    std::fprintf(stderr, "ZAVU: %s\n", message.c_str());
    std::fflush(stderr);
    if (getEnv("DISPLAY").empty() && getEnv("WAYLAND_DISPLAY").empty()) return;
    // A dialog for players who started the launcher from a desktop menu.
    for (const char* program : {"zenity", "kdialog"}) {
        std::vector<std::string> args =
            std::string(program) == "zenity"
                ? std::vector<std::string>{"--error", "--title=ZAVU", "--text=" + message}
                : std::vector<std::string>{"--title", "ZAVU", "--error", message};
        if (auto p = startProcess({.program = program, .args = args})) {
            p->wait();
            return;
        }
    }
}

void writeStdout(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}
