// Binding KORDEL on Windows: KORDEL.dll through LoadLibrary and GetProcAddress.
#include "app/platform/SharedLibrary.h"

#include <windows.h>

namespace tessaro::platform {
namespace {

// The system's text for an error code, without its line end; the code when there is none.
std::string ErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

const char* const kKordelFileName = "KORDEL.dll";

std::vector<std::string> KordelSystemNames() {
    return {kKordelFileName};
}

std::string ExecutableDir() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);  // cut short: try a longer buffer
    }
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string PathInDir(const std::string& dir, const std::string& file) {
    return dir + "\\" + file;
}

void* OpenLibrary(const std::string& file, std::string& error) {
    // No box from the system for a missing or broken DLL: the caller says what went wrong.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA(file.c_str());
    const DWORD code = GetLastError();
    SetErrorMode(oldMode);
    if (library == nullptr)
        error = ErrorText(code);
    return reinterpret_cast<void*>(library);
}

void* FindFunction(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace tessaro::platform
