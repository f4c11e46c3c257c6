#include "platform/files.h"

#include "platform/win32/wide.h"

#include <atomic>

namespace {
std::unexpected<Error> failLast(const std::filesystem::path& path, const char* what) {
    return fail(std::string(what) + " " + narrow(path.native()) + ": " +
                windowsErrorText(GetLastError()));
}

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto p = target;
    p += ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    return p;
}

Result<void> writeAll(HANDLE h, const char* data, std::size_t size, const std::filesystem::path& path) {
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
        const bool got = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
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
    const auto temp = temporaryBeside(target);
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(target, "open");
    auto written = writeAll(h, content.data(), content.size(), target);
    if (written && !FlushFileBuffers(h)) written = failLast(target, "flush");
    CloseHandle(h);
    if (written && !MoveFileExW(temp.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        written = failLast(target, "rename");
    if (!written) DeleteFileW(temp.c_str());
    return written;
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

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failLast(path, "open");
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

Result<void> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failLast(to, "rename");
    return {};
}

void makeExecutable(const std::filesystem::path&) {}

Result<std::vector<DirEntry>> listDirectory(const std::filesystem::path& dir) {
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = (dir / L"*").native();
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
    FindClose(find);
    return out;
}

Result<EntryKind> entryKind(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failLast(path, "stat");
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::link;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::directory : EntryKind::file;
}

Result<void> removeEntry(const std::filesystem::path& path, EntryKind kind) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory link goes with RemoveDirectory, which removes the link itself.
    const bool asDirectory = kind == EntryKind::directory ||
                             (attributes != INVALID_FILE_ATTRIBUTES &&
                              (attributes & FILE_ATTRIBUTE_DIRECTORY));
    auto remove = [&] {
        return asDirectory ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    };
    if (remove()) return {};
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (remove()) return {};
    }
    return failLast(path, "remove");
}

std::string nameKey(const std::filesystem::path& relative) {
    std::wstring text = relative.generic_wstring();
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return narrow(text);
}
