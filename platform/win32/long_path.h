#pragma once
// Paths past the old 260-character limit reach the W calls only with the
// "\\?\" prefix while the long-path setting of Windows is off, as it is by default.
#include "platform/win32/wide.h"

#include <filesystem>
#include <string>

// The system takes a \\?\ path literally (no "." or "..", no "/"), so the
// prefix goes on the full, normalised form. Short paths stay as they are.
inline std::wstring longPath(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    // 248: the longest directory name CreateDirectoryW takes without the prefix.
    if (text.size() < 248 || text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\"))
        return text;
    const DWORD need = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (need == 0) return text;
    std::wstring full(need, L'\0');
    const DWORD n = GetFullPathNameW(text.c_str(), need, full.data(), nullptr);
    if (n == 0 || n >= need) return text;
    full.resize(n);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
