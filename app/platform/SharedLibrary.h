// The platform's part of binding KORDEL at run time (app/KordelLibrary.cpp): the library's file
// name, the running program's folder, loading a library and looking up a function in it. One
// file per platform implements it, chosen by app/CMakeLists.txt: platform/posix/ (dlopen,
// dlsym, /proc/self/exe) and platform/win32/ (LoadLibrary, GetProcAddress, GetModuleFileName).
#pragma once

#include <string>
#include <vector>

// The calling convention of KORDEL's exports, as kordel/include/kordel.h gives it (KORDEL_CALL):
// stdcall on 32-bit Windows, the platform's default elsewhere. A function pointer of another
// convention would leave the stack unbalanced after every call with arguments.
#if defined(_WIN32) && !defined(_WIN64)
#define TESSARO_KORDEL_CALL __stdcall
#else
#define TESSARO_KORDEL_CALL
#endif

namespace tessaro::platform {

// The library's file name here: libkordel.so, KORDEL.dll.
extern const char* const kKordelFileName;

// The names to load when the library is in none of the folders searched first: bare names,
// which the system's own search resolves (the library path; Windows' DLL search order).
std::vector<std::string> KordelSystemNames();

// The folder of the running executable, empty if unknown.
std::string ExecutableDir();

// The path of `file` in folder `dir`, with this platform's separator.
std::string PathInDir(const std::string& dir, const std::string& file);

// Loads the library `file` (a path, or a bare name for the system's search). Null when it
// cannot be loaded, with the system's reason in `error`.
void* OpenLibrary(const std::string& file, std::string& error);

// The function `name` of a loaded library, or null.
void* FindFunction(void* library, const char* name);

}  // namespace tessaro::platform
