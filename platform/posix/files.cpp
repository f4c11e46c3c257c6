#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {
std::unexpected<Error> failErrno(const std::filesystem::path& path, const char* what) {
    const bool full = errno == ENOSPC || errno == EDQUOT;
    auto failed = fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
    failed.error().diskFull = full;
    return failed;
}

Result<void> writeAll(int fd, const char* data, std::size_t size,
                      const std::filesystem::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failErrno(path, "write");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

void syncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

EntryKind kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return EntryKind::link;
    if (S_ISDIR(mode)) return EntryKind::directory;
    return EntryKind::file;
}
}  // namespace

Result<void> writeFileDurably(const std::filesystem::path& target, std::string_view content,
                              FileAccess access) {
    const auto temp = durableTemporaryName(target, currentProcessId());
    const mode_t mode = access == FileAccess::ownerOnly    ? 0600
                        : access == FileAccess::executable ? 0755
                                                           : 0644;
    // O_EXCL: the file is created here with its final permission, never inherited.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return failErrno(target, "open");
    auto written = writeAll(fd, content.data(), content.size(), target);
    // A program must be runnable by everyone whatever the umask took away.
    if (written && access == FileAccess::executable && ::fchmod(fd, mode) != 0)
        written = failErrno(target, "chmod");
    if (written && ::fsync(fd) != 0) written = failErrno(target, "sync");
    if (::close(fd) != 0 && written) written = failErrno(target, "close");
    if (written && ::rename(temp.c_str(), target.c_str()) != 0)
        written = failErrno(target, "rename");
    if (!written) {
        ::unlink(temp.c_str());
        return written;
    }
    syncDirectory(target.parent_path());
    return {};
}

unsigned long currentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failErrno(path, "open");
    std::string out;
    // Sized once: a manifest of many files would otherwise take up to twice its size.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1LL << 30))
        out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            auto failed = failErrno(path, "read");
            ::close(fd);
            return failed;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

Result<void> createDirectories(const std::filesystem::path& dir) {
    struct stat leaf {};
    // Most calls find the whole chain in place: one look instead of one per part.
    if (!dir.empty() && ::stat(dir.c_str(), &leaf) == 0 && S_ISDIR(leaf.st_mode)) return {};
    std::filesystem::path at;
    for (const auto& part : dir) {
        at /= part;
        if (part.empty() || part == "." || part == at.root_path()) continue;
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (::mkdir(at.c_str(), 0755) == 0) continue;
        const int err = errno;
        // Made by someone else meanwhile.
        if (err == EEXIST && ::stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        errno = err;
        return failErrno(at, "mkdir");
    }
    return {};
}

// A large file is sent to the disk as it grows and its written pages leave the
// cache: with gigabytes of dirty pages of one file, every further write gets
// slower, so the time per byte would grow with the file's size.
constexpr off_t kWriteBehind = 8 << 20;

struct OutputFile::Impl {
    int fd = -1;
    std::filesystem::path path;
    off_t written = 0;
    off_t sent = 0;  // writeback begun up to here
    ~Impl() {
        if (fd >= 0) ::close(fd);
    }

    void writeBehind() {
        while (written - sent >= kWriteBehind) {
            ::sync_file_range(fd, sent, kWriteBehind, SYNC_FILE_RANGE_WRITE);
            // Two windows back is written by now; what is not yet stays cached.
            if (sent >= 2 * kWriteBehind)
                ::posix_fadvise(fd, sent - 2 * kWriteBehind, kWriteBehind, POSIX_FADV_DONTNEED);
            sent += kWriteBehind;
        }
    }
};

OutputFile::OutputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

Result<OutputFile> OutputFile::create(const std::filesystem::path& path, FileAccess access) {
    const mode_t mode = access == FileAccess::executable  ? 0755
                        : access == FileAccess::ownerOnly ? 0600
                                                          : 0644;
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, mode);
    // A leftover would keep its own mode: made anew, the file gets this one.
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)
        fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) return failErrno(path, "open");
    // A program must be runnable by everyone whatever the umask took away.
    if (access == FileAccess::executable && ::fchmod(fd, mode) != 0) {
        auto failed = failErrno(path, "chmod");
        ::close(fd);
        return failed;
    }
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->path = path;
    return OutputFile(std::move(impl));
}

Result<OutputFile> OutputFile::append(const std::filesystem::path& path, FileAccess access) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return create(path, access);
    if (fd < 0) return failErrno(path, "open");
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        if (statted) errno = EISDIR;
        auto failed = failErrno(path, "open");
        ::close(fd);
        return failed;
    }
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->path = path;
    // Write-behind goes on from here; what was there is the system's business.
    impl->written = impl->sent = st.st_size;
    return OutputFile(std::move(impl));
}

Result<void> OutputFile::write(const char* data, std::size_t size) {
    if (!impl_ || impl_->fd < 0) return fail("write: file is closed");
    auto written = writeAll(impl_->fd, data, size, impl_->path);
    if (!written) return written;
    impl_->written += static_cast<off_t>(size);
    impl_->writeBehind();
    return {};
}

Result<void> OutputFile::flush() {
    if (!impl_ || impl_->fd < 0) return fail("sync: file is closed");
    if (::fsync(impl_->fd) != 0) return failErrno(impl_->path, "sync");
    return {};
}

void OutputFile::close() {
    if (impl_ && impl_->fd >= 0) {
        ::close(impl_->fd);
        impl_->fd = -1;
    }
}

struct InputFile::Impl {
    int fd = -1;
    std::filesystem::path path;
    bool dropBehind = false;
    off_t offset = 0;
    off_t dropped = 0;  // pages before this offset were handed back
    ~Impl() {
        if (fd >= 0) ::close(fd);
    }
    void dropRead(bool atEnd) {
        // In steps, so the advice costs little against the reads themselves.
        constexpr off_t kStep = 8 << 20;
        if (!dropBehind || (!atEnd && offset - dropped < kStep)) return;
        ::posix_fadvise(fd, dropped, offset - dropped, POSIX_FADV_DONTNEED);
        dropped = offset;
    }
};

InputFile::InputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;
InputFile::~InputFile() = default;

Result<InputFile> InputFile::open(const std::filesystem::path& path, ReadPattern pattern) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failErrno(path, "open");
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->path = path;
    // A folder opens here; it must not read as an empty file.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failErrno(path, "open");
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return failErrno(path, "open");
    }
    if (pattern != ReadPattern::normal) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    impl->dropBehind = pattern == ReadPattern::dropBehind;
    return InputFile(std::move(impl));
}

Result<std::size_t> InputFile::read(char* buffer, std::size_t cap) {
    if (!impl_ || impl_->fd < 0) return fail("read: file is closed");
    std::size_t got = 0;
    while (got < cap) {
        const ssize_t n = ::read(impl_->fd, buffer + got, cap - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failErrno(impl_->path, "read");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    impl_->offset += static_cast<off_t>(got);
    impl_->dropRead(got < cap);
    return got;
}

bool OutputFile::isOpen() const {
    return impl_ && impl_->fd >= 0;
}

std::vector<Result<void>> OutputFile::flushAll(const std::vector<OutputFile*>& files) {
    std::vector<Result<void>> out(files.size());
    if (files.empty()) return out;
    // One syncfs writes them all and commits the journal once, where a flush
    // per file costs a journal commit and a disk cache flush each. Its error
    // (which may be another program's) sends us to one flush per file.
    const bool allOpen =
        std::all_of(files.begin(), files.end(), [](OutputFile* f) { return f->isOpen(); });
    if (allOpen && ::syncfs(files.front()->impl_->fd) == 0) return out;
    for (std::size_t i = 0; i < files.size(); ++i) out[i] = files[i]->flush();
    return out;
}

Result<void> flushNames(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failErrno(dir, "open");
    const int rc = ::syncfs(fd);
    auto result = rc == 0 ? Result<void>{} : failErrno(dir, "sync");
    ::close(fd);
    return result;
}

Result<void> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         RenameWait) {
    if (::rename(from.c_str(), to.c_str()) != 0) return failErrno(to, "rename");
    return {};
}

Result<void> setAside(const std::filesystem::path& path, const std::filesystem::path& aside) {
    if (::unlink(aside.c_str()) != 0 && errno != ENOENT) return failErrno(aside, "remove");
    if (::link(path.c_str(), aside.c_str()) != 0) return failErrno(aside, "link");
    return {};
}

Result<void> undoSetAside(const std::filesystem::path&, const std::filesystem::path& aside) {
    if (::unlink(aside.c_str()) != 0 && errno != ENOENT) return failErrno(aside, "remove");
    return {};
}

void makeExecutable(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    // Execute wherever read is allowed, as 0644 becomes 0755.
    const mode_t exec = (st.st_mode & 0444) >> 2;
    ::chmod(path.c_str(), (st.st_mode & 07777) | exec);
}

Result<std::vector<DirEntry>> listDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failErrno(dir, "open");
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return failErrno(dir, "open");
    }
    std::vector<DirEntry> out;
    // A listing that fails part way must not pass for a complete one.
    auto failed = [&](const char* what) {
        const int err = errno;
        ::closedir(d);
        errno = err;
        return failErrno(dir, what);
    };
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") {
            struct stat st {};
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                out.push_back(DirEntry{.name = std::filesystem::path(std::string(name)),
                                       .kind = kindOf(st.st_mode)});
            else if (errno != ENOENT)  // gone since it was listed: not an entry any more
                return failed("stat");
        }
        errno = 0;
    }
    if (errno != 0) return failed("read");
    ::closedir(d);
    return out;
}

Result<std::int64_t> fileSize(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failErrno(path, "stat");
    if (!S_ISREG(st.st_mode)) return fail("stat " + path.string() + ": not a regular file");
    return static_cast<std::int64_t>(st.st_size);
}

FolderFiles::FolderFiles(const std::filesystem::path& dir)
    : dir_(dir), handle_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderFiles::~FolderFiles() {
    if (lastHandle_ >= 0) ::close(lastHandle_);
    if (handle_ >= 0) ::close(handle_);
}

Result<std::int64_t> FolderFiles::size(const std::filesystem::path& relative) const {
    if (handle_ < 0) return fileSize(dir_ / relative);
    const std::string& text = relative.native();
    const auto slash = text.rfind('/');
    if (slash != std::string::npos && slash + 1 < text.size()) {
        const std::string_view folder(text.data(), slash);
        if (folder != lastFolder_) {
            if (lastHandle_ >= 0) ::close(lastHandle_);
            lastFolder_.assign(folder);
            lastHandle_ =
                ::openat(handle_, lastFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        struct stat st {};
        if (lastHandle_ >= 0 && ::fstatat(lastHandle_, text.c_str() + slash + 1, &st, 0) == 0 &&
            S_ISREG(st.st_mode))
            return static_cast<std::int64_t>(st.st_size);
        // Any failure is looked up again as a whole, for its own error.
    }
    struct stat st {};
    if (::fstatat(handle_, relative.c_str(), &st, 0) != 0)
        return failErrno(dir_ / relative, "stat");
    if (!S_ISREG(st.st_mode))
        return fail("stat " + (dir_ / relative).string() + ": not a regular file");
    return static_cast<std::int64_t>(st.st_size);
}

Result<FileStamp> fileStamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failErrno(path, "stat");
    if (!S_ISREG(st.st_mode)) return fail("stat " + path.string() + ": not a regular file");
    const auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // File times come from a coarse clock (a few ms; seconds on some file systems).
    constexpr std::int64_t step = 2'000'000'000;
    return FileStamp{.device = static_cast<std::uint64_t>(st.st_dev),
                     .identity = static_cast<std::uint64_t>(st.st_ino),
                     .size = static_cast<std::int64_t>(st.st_size),
                     .modified = ns(st.st_mtim),
                     .changed = ns(st.st_ctim),
                     .settled = std::max(ns(st.st_mtim), ns(st.st_ctim)) + step < ns(now)};
}

Result<EntryKind> entryKind(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failErrno(path, "stat");
    return kindOf(st.st_mode);
}

Result<void> removeEntry(const std::filesystem::path& path, EntryKind kind) {
    const int rc = kind == EntryKind::directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (rc != 0) return failErrno(path, "remove");
    return {};
}

std::string nameKey(const std::filesystem::path& relative) {
    return relative.generic_string();
}
