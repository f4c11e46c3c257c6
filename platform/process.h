#pragma once
#include "platform/error.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ProcessOptions {
    // A bare name ("rundll32", "xdg-open") is searched on the system's path.
    std::filesystem::path program;
    // UTF-8 arguments after the program name, passed through unchanged.
    std::vector<std::string> args;
    // Empty: the launcher's own working directory.
    std::filesystem::path workDir;
    // Added to, or replacing, the inherited environment.
    std::vector<std::pair<std::string, std::string>> env;
    // Ask the system to hide the process's first window.
    bool hideWindow = false;
    // Collect standard output through a pipe (read it with readStdout); standard error is
    // discarded.
    bool captureStdout = false;
};

class Process {
public:
    struct Impl;
    explicit Process(std::unique_ptr<Impl> impl);
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    ~Process();

    // Blocks until the process has ended; returns its exit status.
    int wait();
    // Reads standard output until the process closes it (captureStdout only).
    std::string readStdout();
    // Gives up the process: nothing will wait for it, and it leaves no zombie behind.
    void detach();

private:
    std::unique_ptr<Impl> impl_;
};

Result<Process> startProcess(const ProcessOptions& options);

// Whether a process with this id exists now (it may be another program that
// reuses the id of one that ended).
bool processRunning(unsigned long id);

// Whether some process runs `program`, or (on Windows) holds it open so that it
// cannot be replaced now. A program that is not there is in use by nobody.
bool programInUse(const std::filesystem::path& program);
