#include "platform/env.h"

#include "platform/win32/wide.h"

std::string getEnv(const char* name) {
    const std::wstring wname = widen(name ? name : "");
    if (wname.empty()) return {};
    std::wstring value(256, L'\0');
    // The variable can change between the sizing call and the read, so retry until it fits.
    for (;;) {
        const DWORD n =
            GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return {};
        if (n < value.size()) {
            value.resize(n);
            return narrow(value);
        }
        value.assign(n, L'\0');
    }
}
