// Binding KORDEL on Linux: libkordel.so through dlopen and dlsym.
#include "app/platform/SharedLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace tessaro::platform {

const char* const kKordelFileName = "libkordel.so";

std::vector<std::string> KordelSystemNames() {
    return {kKordelFileName, std::string(kKordelFileName) + ".1"};
}

std::string ExecutableDir() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string exe(path, static_cast<std::size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string PathInDir(const std::string& dir, const std::string& file) {
    return dir + "/" + file;
}

void* OpenLibrary(const std::string& file, std::string& error) {
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        if (const char* e = dlerror())
            error = e;
    }
    return library;
}

void* FindFunction(void* library, const char* name) {
    dlerror();
    return dlsym(library, name);
}

}  // namespace tessaro::platform
