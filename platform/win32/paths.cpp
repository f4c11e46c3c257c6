#include "platform/paths.h"

#include "platform/env.h"
#include "platform/win32/wide.h"

#include <knownfolders.h>
#include <shlobj.h>

std::filesystem::path executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A full buffer means the name was cut short.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 65536) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::filesystem::path> userCacheDir() {
    const std::string fromEnv = getEnv("LOCALAPPDATA");
    if (!fromEnv.empty()) return pathFromUtf8(fromEnv);
    wchar_t* folder = nullptr;
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder &&
        *folder)
        out = std::filesystem::path(folder);
    CoTaskMemFree(folder);
    return out;
}

std::filesystem::path tempDir() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return std::filesystem::path(L"C:\\Windows\\Temp");
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.assign(n + 1, L'\0');
    }
    // GetTempPathW ends with a separator; drop it unless it is a drive root.
    if (buffer.size() > 3 && (buffer.back() == L'\\' || buffer.back() == L'/')) buffer.pop_back();
    return std::filesystem::path(buffer);
}
