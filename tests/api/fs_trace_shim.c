// LD_PRELOAD shim for the black-box tests on Linux: counts the calls that change
// names or flush data under ZAVU_TRACE_DIR, appends each to ZAVU_TRACE_LOG as
// "<n> <call> <path> [<path>]", and when ZAVU_KILL_AT=<n> kills the process with
// SIGKILL just before the n-th such call, as a power cut there would.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static long counter;

static const char* env(const char* name) {
    const char* v = getenv(name);
    return v && *v ? v : NULL;
}

static int under(const char* path) {
    const char* dir = env("ZAVU_TRACE_DIR");
    if (!dir || !path) return 0;
    char full[PATH_MAX];
    if (path[0] != '/') {
        if (!getcwd(full, sizeof full)) return 0;
        strncat(full, "/", sizeof full - strlen(full) - 1);
        strncat(full, path, sizeof full - strlen(full) - 1);
        path = full;
    }
    return strncmp(path, dir, strlen(dir)) == 0;
}

static void fdPath(int fd, char* out, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    out[n < 0 ? 0 : n] = 0;
}

// Called before the real call; kills the process at the chosen one.
static void seen(const char* call, const char* a, const char* b) {
    if (!under(a) && !under(b)) return;
    long n = __atomic_add_fetch(&counter, 1, __ATOMIC_SEQ_CST);
    const char* log = env("ZAVU_TRACE_LOG");
    if (log) {
        char line[2 * PATH_MAX + 64];
        int len = snprintf(line, sizeof line, "%ld %s %s%s%s\n", n, call, a ? a : "-", b ? " " : "", b ? b : "");
        int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (syscall(SYS_write, fd, line, (size_t)len) < 0) {}
            syscall(SYS_close, fd);
        }
    }
    const char* at = env("ZAVU_KILL_AT");
    if (at && atol(at) == n) syscall(SYS_kill, getpid(), SIGKILL);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int rename(const char* from, const char* to) {
    seen("rename", from, to);
    return REAL(rename)(from, to);
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
    seen("renameat", from, to);
    return REAL(renameat)(fd1, from, fd2, to);
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
    seen("renameat2", from, to);
    return REAL(renameat2)(fd1, from, fd2, to, flags);
}

int link(const char* from, const char* to) {
    seen("link", from, to);
    return REAL(link)(from, to);
}

int unlink(const char* path) {
    seen("unlink", path, NULL);
    return REAL(unlink)(path);
}

int unlinkat(int fd, const char* path, int flags) {
    seen("unlinkat", path, NULL);
    return REAL(unlinkat)(fd, path, flags);
}

int remove(const char* path) {
    seen("remove", path, NULL);
    return REAL(remove)(path);
}

int rmdir(const char* path) {
    seen("rmdir", path, NULL);
    return REAL(rmdir)(path);
}

static int flushed(const char* call, int fd) {
    char path[PATH_MAX];
    fdPath(fd, path, sizeof path);
    seen(call, path, NULL);
    return 0;
}

int fsync(int fd) {
    flushed("fsync", fd);
    return REAL(fsync)(fd);
}

int fdatasync(int fd) {
    flushed("fdatasync", fd);
    return REAL(fdatasync)(fd);
}

int syncfs(int fd) {
    flushed("syncfs", fd);
    return REAL(syncfs)(fd);
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (flags & O_CREAT) seen("create", path, NULL);
    return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (flags & O_CREAT) seen("create", path, NULL);
    return REAL(open64)(path, flags, mode);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    seen("spawn", path, NULL);
    return REAL(posix_spawn)(pid, path, actions, attr, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    seen("spawn", path, NULL);
    return REAL(posix_spawnp)(pid, path, actions, attr, argv, envp);
}
