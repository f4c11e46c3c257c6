#include "platform/files.h"

#include "platform/win32/long_path.h"
#include "platform/win32/wide.h"

#include <thread>

namespace {
std::unexpected<Error> failLast(const std::filesystem::path& path, const char* what) {
    const DWORD code = GetLastError();
    auto failed =
        fail(std::string(what) + " " + narrow(path.native()) + ": " + windowsErrorText(code));
    failed.error().diskFull = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
    return failed;
}

// Another program (a virus scanner, an indexer, a reader of the old file) may
// hold the target open for a moment without sharing its deletion; a directory
// or a read-only file in the way is no such moment.
bool moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                   RenameWait wait = RenameWait::onDisk) {
    const DWORD flags =
        MOVEFILE_REPLACE_EXISTING | (wait == RenameWait::onDisk ? MOVEFILE_WRITE_THROUGH : 0);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(longPath(from).c_str(), longPath(to).c_str(), flags)) return true;
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(longPath(to).c_str());
        const bool inTheWay = attributes != INVALID_FILE_ATTRIBUTES &&
                              (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        if (attempt == 5 || inTheWay ||
            (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
            SetLastError(error);
            return false;
        }
        Sleep(10u << (attempt - 1));
    }
}

Result<void> writeAll(HANDLE h, const char* data, std::size_t size,
                      const std::filesystem::path& path) {
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, data, piece, &n, nullptr)) return failLast(path, "write");
        data += n;
        size -= n;
    }
    return {};
}

// An access list that lets only the current user in, inherited from nothing,
// so the file is private from the moment it exists.
class OwnerOnly {
public:
    bool init() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const bool got =
            size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!got) return false;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
        acl_.resize(aclSize);
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        return InitializeAcl(acl, aclSize, ACL_REVISION) &&
               AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
               InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&sd_, TRUE, acl, FALSE) &&
               SetSecurityDescriptorControl(&sd_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    SECURITY_ATTRIBUTES* attributes() {
        sa_ = SECURITY_ATTRIBUTES{sizeof sa_, &sd_, FALSE};
        return &sa_;
    }

private:
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR sd_{};
    SECURITY_ATTRIBUTES sa_{};
};

bool isLinkTag(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT);
}
}  // namespace

Result<void> writeFileDurably(const std::filesystem::path& target, std::string_view content,
                              FileAccess access) {
    OwnerOnly owner;
    SECURITY_ATTRIBUTES* sa = nullptr;
    if (access == FileAccess::ownerOnly) {
        if (!owner.init()) return failLast(target, "secure");
        sa = owner.attributes();
    }
    const auto temp = durableTemporaryName(target, currentProcessId());
    HANDLE h = CreateFileW(longPath(temp).c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(target, "open");
    auto written = writeAll(h, content.data(), content.size(), target);
    if (written && !FlushFileBuffers(h)) written = failLast(target, "flush");
    CloseHandle(h);
    if (written && !moveReplacing(temp, target)) written = failLast(target, "rename");
    if (!written) DeleteFileW(longPath(temp).c_str());
    return written;
}

unsigned long currentProcessId() {
    return GetCurrentProcessId();
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
    // Sharing deletion lets a writer rename a new version over the file while
    // it is being read; the C runtime's open does not share it.
    HANDLE h = CreateFileW(longPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(path, "open");
    std::string out;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30))
        out.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[64 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            auto failed = failLast(path, "read");
            CloseHandle(h);
            return failed;
        }
        if (n == 0) break;
        out.append(buffer, n);
    }
    CloseHandle(h);
    return out;
}

Result<void> createDirectories(const std::filesystem::path& dir) {
    const auto isDirectory = [&] {
        const DWORD attributes = GetFileAttributesW(longPath(dir).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    if (dir.empty() || isDirectory()) return {};
    const auto parent = dir.parent_path();
    if (!parent.empty() && parent != dir && dir.has_relative_path())
        if (auto made = createDirectories(parent); !made) return made;
    if (CreateDirectoryW(longPath(dir).c_str(), nullptr)) return {};
    const DWORD error = GetLastError();
    // Made by someone else meanwhile.
    if (isDirectory()) return {};
    SetLastError(error);
    return failLast(dir, "mkdir");
}

struct OutputFile::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::filesystem::path path;
    ~Impl() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

OutputFile::OutputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

Result<OutputFile> OutputFile::create(const std::filesystem::path& path, FileAccess) {
    HANDLE h = CreateFileW(longPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(path, "open");
    auto impl = std::make_unique<Impl>();
    impl->handle = h;
    impl->path = path;
    return OutputFile(std::move(impl));
}

Result<OutputFile> OutputFile::append(const std::filesystem::path& path, FileAccess) {
    HANDLE h = CreateFileW(longPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(path, "open");
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) {
        auto failed = failLast(path, "seek");
        CloseHandle(h);
        return failed;
    }
    auto impl = std::make_unique<Impl>();
    impl->handle = h;
    impl->path = path;
    return OutputFile(std::move(impl));
}

Result<void> OutputFile::write(const char* data, std::size_t size) {
    if (!impl_ || impl_->handle == INVALID_HANDLE_VALUE) return fail("write: file is closed");
    return writeAll(impl_->handle, data, size, impl_->path);
}

Result<void> OutputFile::flush() {
    if (!impl_ || impl_->handle == INVALID_HANDLE_VALUE) return fail("flush: file is closed");
    if (!FlushFileBuffers(impl_->handle)) return failLast(impl_->path, "flush");
    return {};
}

void OutputFile::close() {
    if (impl_ && impl_->handle != INVALID_HANDLE_VALUE) {
        CloseHandle(impl_->handle);
        impl_->handle = INVALID_HANDLE_VALUE;
    }
}

struct InputFile::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::filesystem::path path;
    ~Impl() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

InputFile::InputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;
InputFile::~InputFile() = default;

Result<InputFile> InputFile::open(const std::filesystem::path& path, ReadPattern) {
    // Without backup semantics a directory does not open. Sharing deletion lets
    // a writer rename a new version over the file while it is being read. Every
    // file is read start to end here; with the sequential-scan hint the cache
    // manager reads ahead and reuses the pages behind the read first, which is
    // what dropping them does on POSIX.
    HANDLE h = CreateFileW(longPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(path, "open");
    auto impl = std::make_unique<Impl>();
    impl->handle = h;
    impl->path = path;
    return InputFile(std::move(impl));
}

Result<std::size_t> InputFile::read(char* buffer, std::size_t cap) {
    if (!impl_ || impl_->handle == INVALID_HANDLE_VALUE) return fail("read: file is closed");
    std::size_t got = 0;
    while (got < cap) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(cap - got, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(impl_->handle, buffer + got, piece, &n, nullptr))
            return failLast(impl_->path, "read");
        if (n == 0) break;
        got += n;
    }
    return got;
}

bool OutputFile::isOpen() const {
    return impl_ && impl_->handle != INVALID_HANDLE_VALUE;
}

std::vector<Result<void>> OutputFile::flushAll(const std::vector<OutputFile*>& files) {
    // NTFS has no flush of many files at once that an ordinary user may call, and
    // a flush of data alone would leave the file's length behind. Flushes side by
    // side let the volume serve them with fewer log writes and cache flushes.
    std::vector<Result<void>> out(files.size());
    const std::size_t workers = std::min<std::size_t>(files.size(), 8);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (std::size_t i = w; i < files.size(); i += workers) out[i] = files[i]->flush();
        });
    for (auto& t : threads) t.join();
    return out;
}

// NTFS logs every rename in one log, in order, and a durable write flushes that
// log up to its own rename: the local manifest's write carries the earlier names.
Result<void> flushNames(const std::filesystem::path&) {
    return {};
}

Result<void> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         RenameWait wait) {
    if (!moveReplacing(from, to, wait)) return failLast(to, "rename");
    return {};
}

Result<void> setAside(const std::filesystem::path& path, const std::filesystem::path& aside) {
    return replaceFile(path, aside);
}

Result<void> undoSetAside(const std::filesystem::path& path, const std::filesystem::path& aside) {
    return replaceFile(aside, path);
}

void makeExecutable(const std::filesystem::path&) {}

Result<std::vector<DirEntry>> listDirectory(const std::filesystem::path& dir) {
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = longPath(dir / L"*");
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return failLast(dir, "open");
    std::vector<DirEntry> out;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        EntryKind kind = EntryKind::file;
        if (isLinkTag(data.dwFileAttributes, data.dwReserved0)) {
            kind = EntryKind::link;
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            kind = EntryKind::directory;
        }
        out.push_back(DirEntry{.name = std::filesystem::path(std::wstring(name)), .kind = kind});
    } while (FindNextFileW(find, &data));
    // A listing that fails part way must not pass for a complete one.
    const DWORD stop = GetLastError();
    FindClose(find);
    if (stop != ERROR_NO_MORE_FILES) {
        SetLastError(stop);
        return failLast(dir, "read");
    }
    return out;
}

Result<std::int64_t> fileSize(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(longPath(path).c_str(), GetFileExInfoStandard, &data))
        return failLast(path, "stat");
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: the size is the target's, which only an open handle tells.
        HANDLE h = CreateFileW(longPath(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return failLast(path, "stat");
        BY_HANDLE_FILE_INFORMATION info{};
        const bool got = GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        if (!got) return failLast(path, "stat");
        data.dwFileAttributes = info.dwFileAttributes;
        data.nFileSizeHigh = info.nFileSizeHigh;
        data.nFileSizeLow = info.nFileSizeLow;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail("stat " + narrow(path.native()) + ": not a regular file");
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                     data.nFileSizeLow);
}

// Windows has no look-up relative to an open folder for plain programs.
FolderFiles::FolderFiles(const std::filesystem::path& dir) : dir_(dir) {}
FolderFiles::~FolderFiles() = default;

Result<std::int64_t> FolderFiles::size(const std::filesystem::path& relative) const {
    return fileSize(dir_ / relative);
}

Result<FileStamp> fileStamp(const std::filesystem::path& path) {
    // Sharing everything: a writer may rename a new version over it meanwhile.
    HANDLE h = CreateFileW(longPath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(path, "stat");
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    const bool got = GetFileInformationByHandle(h, &info) &&
                     GetFileInformationByHandleEx(h, FileBasicInfo, &times, sizeof times);
    CloseHandle(h);
    if (!got) return failLast(path, "stat");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail("stat " + narrow(path.native()) + ": not a regular file");
    const auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    };
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // In 100 ns units; FAT keeps write times to 2 s.
    constexpr std::int64_t step = 30'000'000;
    const std::int64_t latest = std::max(times.LastWriteTime.QuadPart, times.ChangeTime.QuadPart);
    return FileStamp{.device = info.dwVolumeSerialNumber,
                     .identity = join(info.nFileIndexHigh, info.nFileIndexLow),
                     .size = static_cast<std::int64_t>(join(info.nFileSizeHigh, info.nFileSizeLow)),
                     .modified = times.LastWriteTime.QuadPart,
                     .changed = times.ChangeTime.QuadPart,
                     .settled = latest + step < static_cast<std::int64_t>(
                                                    join(now.dwHighDateTime, now.dwLowDateTime))};
}

Result<EntryKind> entryKind(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(longPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failLast(path, "stat");
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::link;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::directory : EntryKind::file;
}

Result<void> removeEntry(const std::filesystem::path& path, EntryKind kind) {
    const std::wstring name = longPath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A directory link goes with RemoveDirectory, which removes the link itself.
    const bool asDirectory =
        kind == EntryKind::directory ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    auto remove = [&] {
        return asDirectory ? RemoveDirectoryW(name.c_str()) : DeleteFileW(name.c_str());
    };
    if (remove()) return {};
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (remove()) return {};
    }
    return failLast(path, "remove");
}

std::string nameKey(const std::filesystem::path& relative) {
    std::wstring text = relative.generic_wstring();
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return narrow(text);
}
