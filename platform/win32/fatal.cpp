#include "platform/fatal.h"

#include "platform/win32/wide.h"

#include <algorithm>

namespace {
using MessageBoxFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

bool writeAll(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return false;
        text.remove_prefix(written);
    }
    return true;
}

// A console takes UTF-16 so that the text does not depend on its code page;
// pipes and files get the UTF-8 bytes unchanged.
void writeTo(DWORD which, std::string_view text) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode)) {
        const std::wstring wide = widen(text);
        std::wstring_view rest(wide);
        while (!rest.empty()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0)
                return;
            rest.remove_prefix(written);
        }
        return;
    }
    writeAll(handle, text);
}
}  // namespace

void showFatal(const std::string& message) {
    // Loaded on demand: the launcher otherwise has no use for user32.
    // It is left loaded, the process is about to end anyway.
    if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
        const FARPROC proc = GetProcAddress(user32, "MessageBoxW");
        if (proc) {
            const auto messageBox =
                reinterpret_cast<MessageBoxFn>(reinterpret_cast<void (*)()>(proc));
            const std::wstring text = widen(message);
            // Zero is the documented failure, but with no desktop to show on it
            // has been seen to return -1; only a pressed button counts.
            if (messageBox(nullptr, text.c_str(), L"ZAVU", 0x10 /* MB_ICONERROR | MB_OK */) > 0)
                return;
        }
    }
    writeTo(STD_ERROR_HANDLE, message);
    writeTo(STD_ERROR_HANDLE, "\n");
}

void writeStdout(std::string_view text) {
    writeTo(STD_OUTPUT_HANDLE, text);
}
