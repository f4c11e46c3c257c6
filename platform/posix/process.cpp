#include "platform/process.h"

#include "platform/paths.h"
#include "platform/thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

struct Process::Impl {
    pid_t pid = -1;
    int stdoutFd = -1;
    bool reaped = false;

    ~Impl() {
        if (stdoutFd >= 0) ::close(stdoutFd);
    }
};

namespace {
std::vector<std::string> buildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : overrides) replaced = replaced || k == name;
        if (!replaced) out.push_back(std::move(entry));
    }
    for (const auto& [k, v] : overrides) out.push_back(std::string(k).append("=").append(v));
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (auto& s : items) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
}  // namespace

Result<Process> startProcess(const ProcessOptions& options) {
    const std::string program = pathToUtf8(options.program);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envItems = buildEnvironment(options.env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (options.captureStdout) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return fail(program + ": " + std::strerror(errno));
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (!options.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
    // The server's sockets are not close-on-exec: a child that kept the listener
    // would hold our port after we end, and a relaunched launcher could not get it back.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    auto argp = pointers(argv);
    auto envp = pointers(envItems);
    pid_t pid = -1;
    const int rc =
        ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0) ::close(pipeFds[0]);
        return fail(program + ": " + std::strerror(rc));
    }
    auto impl = std::make_unique<Process::Impl>();
    impl->pid = pid;
    impl->stdoutFd = pipeFds[0];
    return Process(std::move(impl));
}

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        detach();
        impl_ = std::move(other.impl_);
    }
    return *this;
}
Process::~Process() {
    detach();
}

int Process::wait() {
    if (!impl_ || impl_->reaped) return -1;
    impl_->reaped = true;
    return waitFor(impl_->pid);
}

std::string Process::readStdout() {
    std::string out;
    if (!impl_ || impl_->stdoutFd < 0) return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(impl_->stdoutFd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return out;
}

void Process::detach() {
    if (!impl_) return;
    if (!impl_->reaped) {
        // Someone must collect the exit status, or the child stays a zombie
        // (it does when no task can be started: nothing better is left).
        (void)startThread([pid = impl_->pid] { waitFor(pid); });
    }
    impl_.reset();
}

bool processRunning(unsigned long id) {
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || static_cast<unsigned long>(pid) != id) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool programInUse(const std::filesystem::path& program) {
    struct stat wanted {};
    if (::stat(program.c_str(), &wanted) != 0) return false;
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    // Each process's exe link leads to the file it runs, by identity: a copy
    // elsewhere is no match, the program under another name of the same file is.
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        struct stat running {};
        const std::string link = std::string("/proc/") + e->d_name + "/exe";
        if (::stat(link.c_str(), &running) != 0) continue;
        if (running.st_dev == wanted.st_dev && running.st_ino == wanted.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}
