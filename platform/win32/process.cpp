#include "platform/process.h"

#include "platform/win32/long_path.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <cwchar>
#include <system_error>

namespace {
void closeHandle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

struct OwnedHandle {
    HANDLE handle = nullptr;
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { closeHandle(handle); }
};

// Quoting that CommandLineToArgvW and the C runtime undo exactly: backslashes are
// literal except in a run that ends at a quote, where each one must be doubled.
void appendArgument(std::wstring& line, std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += arg[i];
    }
    line += L'"';
}

std::wstring commandLine(const std::wstring& program, const ProcessOptions& options) {
    // The program name is parsed by other rules: no escapes, only quotes, and
    // a file name cannot contain a quote.
    std::wstring line = L"\"" + program + L"\"";
    for (const auto& arg : options.args) {
        line += L' ';
        appendArgument(line, widen(arg));
    }
    return line;
}

std::wstring_view variableName(std::wstring_view entry) {
    // Names such as "=C:" (the per-drive current directories) start with '='.
    return entry.substr(0, entry.find(L'=', 1));
}

bool sameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::wstring> entries;
    if (wchar_t* inherited = GetEnvironmentStringsW()) {
        for (const wchar_t* p = inherited; *p; p += std::wcslen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsW(inherited);
    }
    for (const auto& [name, value] : overrides) {
        const std::wstring wname = widen(name);
        if (wname.empty() || wname.find(L'=') != std::wstring::npos) continue;
        std::erase_if(entries,
                      [&](const std::wstring& e) { return sameName(variableName(e), wname); });
        entries.push_back(wname + L'=' + widen(value));
    }
    // Windows keeps the block sorted by name, without regard to case.
    std::stable_sort(
        entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
            const auto na = variableName(a);
            const auto nb = variableName(b);
            return CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                                        static_cast<int>(nb.size()), TRUE) == CSTR_LESS_THAN;
        });
    std::wstring block;
    for (const auto& e : entries) {
        block += e;
        block += L'\0';
    }
    if (entries.empty()) block += L'\0';
    block += L'\0';
    return block;
}

// Limits what the child inherits to the handles named, so that a pipe being set
// up for another child at the same moment cannot leak into this one (its reader
// would then never see the end of its output).
class InheritList {
public:
    bool init(HANDLE* handles, std::size_t count) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
        list_ = list;
        return UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                         count * sizeof(HANDLE), nullptr, nullptr);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }
    ~InheritList() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }

private:
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

std::wstring workingDirectory(const std::filesystem::path& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(dir, ec);
    return ec ? dir.native() : absolute.native();
}

STARTUPINFOEXW startupInfo(const ProcessOptions& options) {
    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof(STARTUPINFOW);
    if (options.hideWindow) {
        info.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
        info.StartupInfo.wShowWindow = SW_HIDE;
    }
    return info;
}

// The standard handles of a child whose output is read: input and errors go
// to NUL, output to a pipe whose reading end stays with us.
struct StdoutPipe {
    OwnedHandle nul;
    OwnedHandle read;
    OwnedHandle write;
    InheritList inherit;

    // Sets up the handles and hands them to `info`; false (GetLastError set) when a step fails.
    bool attach(STARTUPINFOEXW& info, DWORD& flags) {
        SECURITY_ATTRIBUTES sa{};
        sa.nLength = sizeof sa;
        sa.bInheritHandle = TRUE;
        nul.handle =
            CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &sa, OPEN_EXISTING, 0, nullptr);
        if (nul.handle == INVALID_HANDLE_VALUE) {
            nul.handle = nullptr;
            return false;
        }
        if (!CreatePipe(&read.handle, &write.handle, &sa, 0)) return false;
        // Our end stays ours, or the child would hold the pipe open against itself.
        if (!SetHandleInformation(read.handle, HANDLE_FLAG_INHERIT, 0)) return false;
        HANDLE handles[] = {nul.handle, write.handle};
        if (!inherit.init(handles, 2)) return false;
        info.StartupInfo.cb = sizeof info;
        info.lpAttributeList = inherit.get();
        info.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        info.StartupInfo.hStdInput = nul.handle;
        info.StartupInfo.hStdOutput = write.handle;
        info.StartupInfo.hStdError = nul.handle;
        flags |= EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;
        return true;
    }
};

std::unexpected<Error> failStart(const ProcessOptions& options, DWORD code) {
    return fail(narrow(options.program.native()) + ": " + windowsErrorText(code));
}
}  // namespace

struct Process::Impl {
    HANDLE process = nullptr;
    HANDLE stdoutRead = nullptr;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { close(); }

    void close() {
        closeHandle(stdoutRead);
        closeHandle(process);
    }
};

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

int Process::wait() {
    if (!impl_ || !impl_->process) return -1;
    if (WaitForSingleObject(impl_->process, INFINITE) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    if (!GetExitCodeProcess(impl_->process, &code)) return -1;
    return static_cast<int>(code);
}

std::string Process::readStdout() {
    std::string out;
    if (!impl_ || !impl_->stdoutRead) return out;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        // The end shows as ERROR_BROKEN_PIPE once every writer has closed its end.
        if (!ReadFile(impl_->stdoutRead, buffer, sizeof buffer, &n, nullptr)) break;
        out.append(buffer, n);
    }
    closeHandle(impl_->stdoutRead);
    return out;
}

void Process::detach() {
    // Windows keeps no zombie; giving up the handles is all there is to it.
    if (impl_) impl_->close();
}

Result<Process> startProcess(const ProcessOptions& options) {
    if (options.program.empty()) return fail("no program given");

    // A bare name is left to CreateProcessW's own search (application folder,
    // system folders, PATH; ".exe" added); anything else is taken as given.
    std::filesystem::path preferred = options.program;
    preferred.make_preferred();
    const std::wstring program = preferred.native();
    const wchar_t* application = preferred.has_parent_path() ? program.c_str() : nullptr;
    std::wstring line = commandLine(program, options);
    const std::wstring workDir = workingDirectory(options.workDir);
    std::wstring environment = options.env.empty() ? std::wstring() : environmentBlock(options.env);
    DWORD flags = environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT;

    STARTUPINFOEXW info = startupInfo(options);
    StdoutPipe pipe;
    if (options.captureStdout && !pipe.attach(info, flags))
        return failStart(options, GetLastError());

    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(application, line.data(), nullptr, nullptr,
                        options.captureStdout ? TRUE : FALSE, flags,
                        environment.empty() ? nullptr : environment.data(),
                        workDir.empty() ? nullptr : workDir.c_str(), &info.StartupInfo, &pi))
        return failStart(options, GetLastError());
    CloseHandle(pi.hThread);

    auto impl = std::make_unique<Process::Impl>();
    impl->process = pi.hProcess;
    impl->stdoutRead = pipe.read.handle;
    pipe.read.handle = nullptr;
    return Process(std::move(impl));
}

bool processRunning(unsigned long id) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

bool programInUse(const std::filesystem::path& program) {
    // Write access is refused while the program runs (its image is mapped) or
    // while another process holds it without sharing writes; nothing is written.
    HANDLE h = CreateFileW(longPath(program).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
